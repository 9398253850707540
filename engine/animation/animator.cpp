#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation/animator_registry.h"
#include "engine/core/call_safely.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/tintable.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

const TypeRegistration<Animator> registration("Animator");

// Loops shorter than this fire no events: a near-zero length would mean unbounded passes.
constexpr double kShortestEventLoop = 1e-4;

}  // namespace

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Base<Component>();
  t.Field("controller", &Animator::controller);
  t.Field("unscaledTime", &Animator::unscaledTime);
}

void Animator::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<AnimatorRegistry>().Add(*this);
}

void Animator::OnDisable() {
  if (Scene* scene = GetScene()) {
    if (auto* registry = scene->FindService<AnimatorRegistry>()) registry->Remove(*this);
  }
}

bool Animator::Prepare() const {
  if (controller != _bound) {
    _bound = controller;
    _values.clear();
    if (_bound) {
      for (const auto& p : _bound->parameters) _values.push_back(p.trigger ? 0 : p.defaultValue);
    }
    _state = -1;
    _time = 0.0;
    _bindingsReady = false;
  }
  return _bound != nullptr;
}

int Animator::ParameterIndex(int32_t id, const char* use) const {
  if (!Prepare()) {
    Log::Warning(Name() + ": " + use + " on an animator without an animator asset");
    return -1;
  }
  const int index = _bound->FindParameter(id);
  if (index < 0) {
    Log::Warning(Name() + ": " + use + ": " + _bound->assetPath + " has no parameter with id " + std::to_string(id));
  }
  return index;
}

void Animator::SetBool(int32_t id, bool value) {
  const int index = ParameterIndex(id, "SetBool");
  if (index < 0) return;
  if (_bound->parameters[index].trigger) {
    Log::Warning(Name() + ": SetBool on the trigger '" + _bound->parameters[index].name + "'");
    return;
  }
  _values[index] = value;
}

bool Animator::GetBool(int32_t id) const {
  const int index = ParameterIndex(id, "GetBool");
  return index >= 0 && !_bound->parameters[index].trigger && _values[index];
}

void Animator::SetTrigger(int32_t id) {
  const int index = ParameterIndex(id, "SetTrigger");
  if (index < 0) return;
  if (!_bound->parameters[index].trigger) {
    Log::Warning(Name() + ": SetTrigger on the boolean '" + _bound->parameters[index].name + "'");
    return;
  }
  _values[index] = 1;
}

void Animator::ResetTrigger(int32_t id) {
  const int index = ParameterIndex(id, "ResetTrigger");
  if (index >= 0 && _bound->parameters[index].trigger) _values[index] = 0;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const int index = ParameterIndex(StringToHash(name), "IsTriggerSet");
  return index >= 0 && _bound->parameters[index].trigger && _values[index];
}

void Animator::Play(std::string_view state) {
  if (!Prepare()) return;
  const int index = _bound->FindState(state);
  if (index < 0) {
    Log::Warning(Name() + ": Play: " + _bound->assetPath + " has no state '" + std::string(state) + "'");
    return;
  }
  Enter(index);
}

std::string_view Animator::CurrentState() const {
  if (!Prepare() || _state < 0) return {};
  return _bound->states[_state].name;
}

void Animator::Bind() {
  _bindingsReady = true;
  _bindings.assign(_bound->curves.size(), Binding{});
  for (size_t i = 0; i < _bound->curves.size(); ++i) {
    const AnimationCurve& curve = _bound->curves[i];
    SceneObject* object = curve.target.empty() ? &Owner() : Owner().FindChild(curve.target);
    if (!object) {
      Log::Warning(Name() + ": " + _bound->assetPath + ": no child '" + curve.target + "' to animate");
      continue;
    }
    Binding& b = _bindings[i];
    switch (curve.property) {
      case AnimatedProperty::LocalPosition:
      case AnimatedProperty::LocalScale:
        b.target.Reset(&object->GetTransform());
        break;
      case AnimatedProperty::Active:
        b.target.Reset(object);
        break;
      case AnimatedProperty::Color:
      case AnimatedProperty::Alpha: {
        const bool alpha = curve.property == AnimatedProperty::Alpha;
        for (const auto& c : object->Components()) {
          if (alpha && dynamic_cast<Fadable*>(c.get())) {
            b.target.Reset(c.get());
            break;
          }
        }
        if (!b.target) {
          for (const auto& c : object->Components()) {
            if (dynamic_cast<Tintable*>(c.get())) {
              b.target.Reset(c.get());
              b.alphaOfColor = alpha;
              break;
            }
          }
        }
        if (!b.target) {
          Log::Warning(Name() + ": " + _bound->assetPath + ": '" + object->name + "' has no component with " +
                       (alpha ? "an alpha" : "a colour") + " to animate");
        }
        break;
      }
    }
  }
}

void Animator::Enter(int state) {
  _state = state;
  _time = 0.0;
  _entered = true;
}

int Animator::PickTransition() {
  for (const auto& t : _bound->transitions) {
    if (t.from >= 0 ? t.from != _state : t.to == _state) continue;
    bool holds = std::all_of(t.conditions.begin(), t.conditions.end(), [&](const AnimatorController::Condition& c) {
      return (_values[c.parameter] != 0) == c.value;
    });
    if (holds && t.exitTime >= 0.0f) {
      const int clip = _bound->states[_state].clip;
      const double length = clip >= 0 ? _bound->clips[clip].length : 0.0;
      holds = _time >= t.exitTime * length;
    }
    if (!holds) continue;
    for (const auto& c : t.conditions) {
      if (_bound->parameters[c.parameter].trigger) _values[c.parameter] = 0;
    }
    return t.to;
  }
  return -1;
}

void Animator::Apply(const AnimationClip& clip) {
  const double length = clip.length;
  double t = std::max(0.0, _time);
  t = clip.loop && length > 0.0 ? std::fmod(t, length) : std::min(t, length);
  for (uint32_t index : clip.curves) {
    const Binding& b = _bindings[index];
    Object* target = b.target.Get();
    if (!target) continue;
    const AnimationCurve& curve = _bound->curves[index];
    const glm::vec4 v = _bound->Sample(curve, static_cast<float>(t));
    switch (curve.property) {
      case AnimatedProperty::LocalPosition:
        static_cast<Transform*>(target)->SetLocalPosition(glm::vec3(v));
        break;
      case AnimatedProperty::LocalScale:
        static_cast<Transform*>(target)->SetLocalScale(glm::vec3(v));
        break;
      case AnimatedProperty::Color:
        dynamic_cast<Tintable*>(target)->SetColor(Color{v.x, v.y, v.z, v.w});
        break;
      case AnimatedProperty::Alpha:
        if (b.alphaOfColor) {
          auto* tintable = dynamic_cast<Tintable*>(target);
          Color c = tintable->GetColor();
          c.a = v.x;
          tintable->SetColor(c);
        } else {
          dynamic_cast<Fadable*>(target)->SetAlpha(v.x);
        }
        break;
      case AnimatedProperty::Active: {
        auto* object = static_cast<SceneObject*>(target);
        const bool active = v.x > 0.5f;
        if (object->ActiveSelf() != active) object->SetActive(active);
        break;
      }
    }
  }
}

void Animator::FireEvent(const AnimationClip& clip, const AnimationEvent& event) {
  SceneObject* object = event.target.empty() ? &Owner() : Owner().FindChild(event.target);
  if (object) {
    for (const auto& c : object->Components()) {
      if (c->IsDestroying()) continue;
      const TypeInfo* type = TypeRegistry::Instance().Find(*c);
      if (!type || (!event.component.empty() && type->Name() != event.component)) continue;
      const MethodInfo* method = type->FindMethod(event.method);
      if (!method) continue;
      Component& target = *c;
      const std::string callback = "animation event " + event.method;
      CallSafely(target, callback.c_str(), [&] { method->call(target); });
      return;
    }
  }
  Log::Error(Name() + ": " + _bound->assetPath + ": clip '" + clip.name + "': event '" + event.method + "' at " +
             std::to_string(event.time) + " s: " +
             (object ? "no component of '" + object->name + "' has that method" : "no child '" + event.target + "'"));
}

// Fires each event whose time lies in (from, to] of clip time, walking loop passes one by
// one; `includeStart` also fires events exactly at `from` (a state that has just begun).
void Animator::FireEvents(const AnimationClip& clip, double from, double to, bool includeStart) {
  if (clip.events.empty() || to < from) return;
  const std::shared_ptr<const AnimatorController> controllerNow = _bound;
  const int stateNow = _state;
  auto stillPlaying = [&] { return _bound == controllerNow && _state == stateNow && !_entered && IsLive(); };
  auto fire = [&](double a, double b, bool includeA) {
    for (const AnimationEvent& e : clip.events) {
      const double time = e.time;
      if (time > b) break;
      if (time > a || (includeA && time == a)) {
        FireEvent(clip, e);
        if (!stillPlaying()) return false;
      }
    }
    return true;
  };
  const double length = clip.length;
  if (!clip.loop) {
    const double a = std::min(from, length);
    const double b = std::min(to, length);
    if (b > a || includeStart) fire(a, b, includeStart);
    return;
  }
  if (length < kShortestEventLoop) return;
  double cycle = std::floor(from / length);
  double start = from;
  bool includeA = includeStart;
  for (;;) {
    const double cycleStart = cycle * length;
    const double cycleEnd = cycleStart + length;
    const double end = std::min(to, cycleEnd);
    if (!fire(start - cycleStart, end - cycleStart, includeA)) return;
    if (to <= cycleEnd) return;
    start = cycleEnd;
    cycle += 1.0;
    includeA = true;  // a new pass begins at its time 0
  }
}

void Animator::Advance(float seconds) {
  if (!Prepare()) return;
  if (!_bindingsReady) Bind();
  if (_state < 0) Enter(_bound->defaultState);
  if (const int next = PickTransition(); next >= 0) Enter(next);
  const AnimatorController::State& state = _bound->states[_state];
  const double before = _time;
  _time += static_cast<double>(seconds) * state.speed;
  const bool entered = _entered;
  _entered = false;
  if (state.clip < 0) return;
  // Held across events: one of them may replace the controller.
  const std::shared_ptr<const AnimatorController> keep = _bound;
  const AnimationClip& clip = keep->clips[state.clip];
  Apply(clip);
  FireEvents(clip, before, _time, entered);
}

}  // namespace airlift
