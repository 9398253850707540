#pragma once

#include <glm/glm.hpp>

#include "engine/animation/animated_property.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace airlift {

class SceneObject;

// One animated property of one object, bound to the component that carries it (Transform,
// Tintable, Fadable, RectTransform) or to the object itself for "active". Reads and writes the
// property's values in the vec4 layout of AnimatedProperty. Holds its target by Ref: once the
// target is gone, reads fail and writes do nothing.
class PropertyBinding {
 public:
  // False, and unbound, when `object` has no component that carries `property`.
  bool Bind(SceneObject& object, AnimatedProperty property);
  // What an object needs for `property` to bind ("a component with an alpha").
  static const char* Requirement(AnimatedProperty property);

  bool IsBound() const { return static_cast<bool>(_target); }
  // The property's current value; false when the target is gone.
  bool Read(glm::vec4& out) const;
  void Write(const glm::vec4& value) const;

 private:
  Ref<Object> _target;
  AnimatedProperty _property = AnimatedProperty::Alpha;
  bool _alphaOfColor = false;  // "alpha" on a Tintable: the colour's alpha
};

}  // namespace airlift
