#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace airlift {

// What an animation curve drives on its target object, and how its value sits in a vec4.
enum class AnimatedProperty : uint8_t {
  LocalPosition,     // "position": [x, y, z]                         -> xyz
  LocalRotation,     // "rotation": Euler degrees [x, y, z]           -> quaternion (x, y, z, w)
  LocalScale,        // "scale": [x, y, z]                            -> xyz
  Color,             // "color": "#rrggbb", "#rrggbbaa" or [r, g, b, a], on a Tintable -> rgba
  Alpha,             // "alpha": a number, on a Fadable (else a Tintable's colour alpha) -> x
  Active,            // "active": true or false; holds each key until the next -> x (0 or 1)
  SizeDelta,         // "sizeDelta": [x, y], of a RectTransform       -> xy
  AnchorMin,         // "anchorMin": [x, y], of a RectTransform       -> xy
  AnchorMax,         // "anchorMax": [x, y], of a RectTransform       -> xy
  AnchoredPosition,  // "anchoredPosition": [x, y], of a RectTransform -> xy
};

// The name data files use ("position").
const char* PropertyName(AnimatedProperty property);
std::optional<AnimatedProperty> FindProperty(std::string_view name);
// Every name, comma separated, for load errors.
std::string PropertyNames();

// A property that takes one value or another, never one between.
inline bool IsDiscrete(AnimatedProperty property) { return property == AnimatedProperty::Active; }

// The value `t` of the way from `a` to `b` (t in [0, 1]) of a continuous property: linear,
// rotations by spherical interpolation along the shorter arc.
glm::vec4 Interpolate(AnimatedProperty property, const glm::vec4& a, const glm::vec4& b, float t);

// The blend of two states' values during a cross-fade, `weight` of the way to `to`.
// Continuous properties interpolate; an object shown by either state stays active until the
// fade ends, so a panel fading out stays visible while it fades.
glm::vec4 Blend(AnimatedProperty property, const glm::vec4& from, const glm::vec4& to, float weight);

}  // namespace airlift
