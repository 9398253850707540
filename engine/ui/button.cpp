/*
 * Connects clicks to actions: calls written in data as a target and a method name, and listeners
 * added in code. The codec reads, writes and copies the data calls, while Click looks their
 * methods up by name in the type registry when it runs. An enabled button is registered with the
 * scene's EventSystem, which drives its pressed look; disabling it undoes both the registration
 * and the tint.
 */
#include "engine/ui/button.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace airlift {

// { "target": "<object id or path>[:Type]", "method": "<registered method>" }
template <>
struct FieldCodec<ButtonCall> {
  static bool Read(const nlohmann::json& v, ButtonCall& out, FieldReader& r) {
    if (!v.is_object()) {
      r.Error("expected { \"target\": ..., \"method\": ... }, found " + JsonTypeName(v));
      return false;
    }
    // Unknown keys are refused before the required ones are looked for, so a misspelt "methd" is
    // reported by name and not as a missing method.
    for (const auto& item : v.items()) {
      if (item.key() != "target" && item.key() != "method") {
        r.Error("unknown key '" + item.key() + "' (expected target, method)");
        return false;
      }
    }
    const auto method = v.find("method");
    const auto target = v.find("target");
    if (method == v.end() || !method->is_string() || method->get<std::string>().empty()) {
      r.Error("expected \"method\": the name of a registered method");
      return false;
    }
    if (target == v.end() || !target->is_string()) {
      r.Error("expected \"target\": an object id or path");
      return false;
    }
    out.method = method->get<std::string>();
    const std::string name = out.method;
    auto hasMethod = [name](const Object& o) {
      const TypeInfo* type = TypeRegistry::Instance().Find(o);
      return type && type->FindMethod(name);
    };
    // The target is stored by the callback through this pointer, so the ButtonCall must stay at
    // its address until the callback has run. Returning true means that the entry is well formed,
    // not that its target was found.
    ButtonCall* field = &out;
    FieldPath at(r, "target");
    r.ResolveComponentReference(
        target->get<std::string>(), "a component with a method '" + name + "'",
        [name](SceneObject& o) -> Object* { return FirstWithMethod(o, name); },
        hasMethod, [field](Object* resolved) { field->target.Reset(resolved); });
    return true;
  }
  static bool Write(const ButtonCall& value, nlohmann::json& out, FieldWriter& w) {
    const Object* target = value.target.Get();
    if (!target || value.method.empty()) {
      w.Error("a click call needs a target and a method");
      return false;
    }
    // The same picker as in Read goes along, so writer and reader agree on which component of an
    // object is meant by its method. Nothing is put in out unless a text comes back.
    const std::optional<std::string> text = w.ReferenceText(*target, [&value](SceneObject& o) -> Object* {
      return FirstWithMethod(o, value.method);
    });
    if (!text) return false;
    out = {{"target", *text}, {"method", value.method}};
    return true;
  }
  // The component the reader picks on an object: the first with the method.
  static Object* FirstWithMethod(SceneObject& o, const std::string& method) {
    for (const auto& c : o.Components()) {
      const TypeInfo* type = TypeRegistry::Instance().Find(*c);
      if (type && type->FindMethod(method)) return c.get();
    }
    return nullptr;
  }
  // The copy's target goes through the remap, so that a copied button can point at the copied
  // counterpart of its target. A target that is already gone is cleared without asking the remap.
  static void Copy(ButtonCall& dst, const ButtonCall& src, const RefRemap& remap) {
    Object* original = src.target.Get();
    dst.target.Reset(original ? remap.Map(original) : nullptr);
    dst.method = src.method;
  }
};

namespace {
const TypeRegistration<Button> registration("Button");
}  // namespace

// Because Click is itself a registered method, a button can be the target of another button's
// onClick. Listeners added in code are not described here.
void Button::Describe(TypeBuilder<Button>& t) {
  t.Base<Component>()
      .Field("interactable", &Button::interactable)
      .Field("normalColor", &Button::normalColor)
      .Field("pressedColor", &Button::pressedColor)
      .Field("disabledColor", &Button::disabledColor)
      .Field("targetGraphic", &Button::targetGraphic)
      .Field("onClick", &Button::onClick)
      .Method("Click", &Button::Click);
}

Button::ListenerId Button::AddListener(std::function<void()> listener) {
  // Ids count up from 1 and are not handed out again after a removal: add, add, remove 1, add
  // gives 1, 2 and 3. An old id therefore cannot remove a newer listener.
  const ListenerId id = _nextId++;
  _listeners.emplace_back(id, std::move(listener));
  return id;
}

bool Button::RemoveListener(ListenerId id) {
  return std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; }) > 0;
}

bool Button::IsInteractable() const {
  return interactable && IsLive() && !IsDestroying() && CanvasGroup::StateAt(Owner()).interactable;
}

Graphic* Button::TargetGraphic() const {
  // An explicit graphic wins. The fallback is looked up on each call, and the result is null when
  // the object has no Graphic, so callers must check it.
  if (Graphic* graphic = targetGraphic.Get()) return graphic;
  return Owner().GetComponent<Graphic>();
}

// IsInteractable is not consulted here, so calling this directly clicks a disabled button too.
void Button::Click() {
  // Copies: a listener may change the lists, destroy this button or load a scene.
  const std::vector<ButtonCall> calls = onClick;
  const auto listeners = _listeners;
  // Taken before anything runs: once a call has destroyed the button, Owner() can no longer be
  // used, and the loops below need just these local copies.
  const std::string name = Owner().PathName();
  for (size_t i = 0; i < calls.size(); ++i) {
    const ButtonCall& call = calls[i];
    const std::string where = "button '" + name + "': onClick[" + std::to_string(i) + "] '" + call.method + "': ";
    // Resolved right before its own call, since an earlier call in the list may have destroyed
    // this target.
    Object* target = call.target.Get();
    if (!target) {
      Log::Error(where + "its target is gone");
      continue;
    }
    const TypeInfo* type = TypeRegistry::Instance().Find(*target);
    const MethodInfo* method = type ? type->FindMethod(call.method) : nullptr;
    if (!method) {
      Log::Error(where + "the target has no such method");
      continue;
    }
    try {
      method->call(*target);
    } catch (const std::exception& e) {
      Log::Error(where + e.what());
    } catch (...) {
      Log::Error(where + "unknown exception");
    }
  }
  for (const auto& [id, listener] : listeners) {
    try {
      // An empty std::function would throw when called, so it is skipped. A listener removed
      // during this click still runs, because the loop goes over the copy.
      if (listener) listener();
    } catch (const std::exception& e) {
      Log::Error("button '" + name + "': click listener: " + e.what());
    } catch (...) {
      Log::Error("button '" + name + "': click listener: unknown exception");
    }
  }
}

void Button::SetPressedLook(bool pressed) {
  _pressed = pressed;
  if (Graphic* graphic = TargetGraphic()) {
    // Not being interactable outranks being pressed: with pressed true on a disabled button the
    // tint is disabledColor, though IsPressed still reports true.
    graphic->SetTint(!IsInteractable() ? disabledColor : (pressed ? pressedColor : normalColor));
  }
}

void Button::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<EventSystem>().AddButton(*this);
}

void Button::OnDisable() {
  _pressed = false;
  // Set directly, because SetPressedLook would choose disabledColor for a button that is not
  // interactable.
  if (Graphic* graphic = TargetGraphic()) graphic->SetTint(normalColor);
  if (Scene* scene = GetScene()) {
    // FindService, so that disabling during teardown does not create an event system just to leave
    // it.
    if (EventSystem* events = scene->FindService<EventSystem>()) events->RemoveButton(*this);
  }
}

}  // namespace airlift
