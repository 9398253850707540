/*
 * Connects one animated property to the setter or field that holds it, passing values both ways as
 * a vec4. Bind picks the target object and stores it with the property; Read and Write then switch
 * on that property and cast the target back to the type Bind chose, so the three switches must
 * agree case by case. Values with fewer than four parts are padded with zeros on reading, and the
 * spare parts are ignored on writing.
 */
#include "engine/animation/property_binding.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/tintable.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"

namespace airlift {
namespace {

// Returns the first component that implements T and isn't being destroyed, or null. The result is
// a Component*, not a T*, because the binding stores an Object and casts across to T again on use.
template <class T>
Component* FindCarrier(const SceneObject& object) {
  for (const auto& c : object.Components()) {
    if (!c->IsDestroying() && dynamic_cast<T*>(c.get())) return c.get();
  }
  return nullptr;
}

// Hands out the field's address so that reading and writing share one mapping. Null is for
// properties that aren't rect fields; callers dereference without a check and so may call this
// only under the four rect cases.
glm::vec2* RectField(RectTransform& rect, AnimatedProperty property) {
  switch (property) {
    case AnimatedProperty::SizeDelta:
      return &rect.sizeDelta;
    case AnimatedProperty::AnchorMin:
      return &rect.anchorMin;
    case AnimatedProperty::AnchorMax:
      return &rect.anchorMax;
    case AnimatedProperty::AnchoredPosition:
      return &rect.anchoredPosition;
    default:
      return nullptr;
  }
}

}  // namespace

// Old state is cleared before the search, so a failed rebind ends unbound instead of keeping the
// previous target.
bool PropertyBinding::Bind(SceneObject& object, AnimatedProperty property) {
  _property = property;
  _alphaOfColor = false;
  _target.Reset();
  switch (property) {
    case AnimatedProperty::LocalPosition:
    case AnimatedProperty::LocalRotation:
    case AnimatedProperty::LocalScale:
      _target.Reset(&object.GetTransform());
      break;
    case AnimatedProperty::Active:
      _target.Reset(&object);
      break;
    case AnimatedProperty::Alpha:
      _target.Reset(FindCarrier<Fadable>(object));
      // A Fadable wins over a Tintable on the same object. The flag records which of the two was
      // bound, because Read and Write choose their cast by it.
      if (!_target) {
        _target.Reset(FindCarrier<Tintable>(object));
        _alphaOfColor = true;
      }
      break;
    case AnimatedProperty::Color:
      _target.Reset(FindCarrier<Tintable>(object));
      break;
    case AnimatedProperty::SizeDelta:
    case AnimatedProperty::AnchorMin:
    case AnimatedProperty::AnchorMax:
    case AnimatedProperty::AnchoredPosition:
      _target.Reset(FindCarrier<RectTransform>(object));
      break;
  }
  return IsBound();
}

const char* PropertyBinding::Requirement(AnimatedProperty property) {
  switch (property) {
    case AnimatedProperty::Color:
      return "a component with a colour";
    case AnimatedProperty::Alpha:
      return "a component with an alpha";
    case AnimatedProperty::SizeDelta:
    case AnimatedProperty::AnchorMin:
    case AnimatedProperty::AnchorMax:
    case AnimatedProperty::AnchoredPosition:
      return "a RectTransform";
    default:
      return "a Transform";
  }
}

bool PropertyBinding::Read(glm::vec4& out) const {
  Object* target = _target.Get();
  if (!target) return false;
  switch (_property) {
    case AnimatedProperty::LocalPosition:
      out = glm::vec4(static_cast<Transform*>(target)->LocalPosition(), 0.0f);
      break;
    case AnimatedProperty::LocalRotation: {
      const glm::quat q = static_cast<Transform*>(target)->LocalRotation();
      out = {q.x, q.y, q.z, q.w};
      break;
    }
    case AnimatedProperty::LocalScale:
      out = glm::vec4(static_cast<Transform*>(target)->LocalScale(), 0.0f);
      break;
    case AnimatedProperty::Color: {
      const Color c = dynamic_cast<Tintable*>(target)->GetColor();
      out = {c.r, c.g, c.b, c.a};
      break;
    }
    case AnimatedProperty::Alpha:
      out = glm::vec4(
          _alphaOfColor ? dynamic_cast<Tintable*>(target)->GetColor().a : dynamic_cast<Fadable*>(target)->GetAlpha(),
          0.0f, 0.0f, 0.0f);
      break;
    case AnimatedProperty::Active:
      out = glm::vec4(static_cast<SceneObject*>(target)->ActiveSelf() ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
      break;
    case AnimatedProperty::SizeDelta:
    case AnimatedProperty::AnchorMin:
    case AnimatedProperty::AnchorMax:
    case AnimatedProperty::AnchoredPosition:
      out = glm::vec4(*RectField(*static_cast<RectTransform*>(target), _property), 0.0f, 0.0f);
      break;
  }
  return true;
}

void PropertyBinding::Write(const glm::vec4& v) const {
  Object* target = _target.Get();
  if (!target) return;
  switch (_property) {
    case AnimatedProperty::LocalPosition:
      static_cast<Transform*>(target)->SetLocalPosition(glm::vec3(v));
      break;
    case AnimatedProperty::LocalRotation:
      // glm's quaternion constructor takes w first, while the vec4 holds x, y, z, w; the identity
      // (0, 0, 0, 1) thus becomes quat(1, 0, 0, 0).
      static_cast<Transform*>(target)->SetLocalRotation(glm::quat(v.w, v.x, v.y, v.z));
      break;
    case AnimatedProperty::LocalScale:
      static_cast<Transform*>(target)->SetLocalScale(glm::vec3(v));
      break;
    case AnimatedProperty::Color:
      dynamic_cast<Tintable*>(target)->SetColor(Color{v.x, v.y, v.z, v.w});
      break;
    case AnimatedProperty::Alpha:
      if (_alphaOfColor) {
        auto* tintable = dynamic_cast<Tintable*>(target);
        // The current colour is read back so that only alpha changes and red, green and blue
        // survive.
        Color c = tintable->GetColor();
        c.a = v.x;
        tintable->SetColor(c);
      } else {
        dynamic_cast<Fadable*>(target)->SetAlpha(v.x);
      }
      break;
    case AnimatedProperty::Active: {
      auto* object = static_cast<SceneObject*>(target);
      // A value of 0.5 still counts as inactive, 0.51 as active. SetActive is called only when the
      // state changes, so writing the same value again makes no repeat call.
      const bool active = v.x > 0.5f;
      if (object->ActiveSelf() != active) object->SetActive(active);
      break;
    }
    case AnimatedProperty::SizeDelta:
    case AnimatedProperty::AnchorMin:
    case AnimatedProperty::AnchorMax:
    case AnimatedProperty::AnchoredPosition:
      *RectField(*static_cast<RectTransform*>(target), _property) = glm::vec2(v);
      break;
  }
}

}  // namespace airlift
