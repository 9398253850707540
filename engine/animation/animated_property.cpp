/*
 * Maps animated properties to the names data files use and mixes their values for the animator.
 * Name lookups in both directions scan one table, so a property has to be listed there to be
 * found. Blend sits on top of Interpolate, adding the end of a fade and on/off values.
 */
#include "engine/animation/animated_property.h"

#include <glm/gtc/quaternion.hpp>

namespace airlift {
namespace {

struct NamedProperty {
  AnimatedProperty property;
  const char* name;
};
constexpr NamedProperty kProperties[] = {
    {AnimatedProperty::LocalPosition, "position"},
    {AnimatedProperty::LocalRotation, "rotation"},
    {AnimatedProperty::LocalScale, "scale"},
    {AnimatedProperty::Color, "color"},
    {AnimatedProperty::Alpha, "alpha"},
    {AnimatedProperty::Active, "active"},
    {AnimatedProperty::SizeDelta, "sizeDelta"},
    {AnimatedProperty::AnchorMin, "anchorMin"},
    {AnimatedProperty::AnchorMax, "anchorMax"},
    {AnimatedProperty::AnchoredPosition, "anchoredPosition"},
};

// The vec4 holds x, y, z, w, while this constructor takes w first.
glm::quat AsQuat(const glm::vec4& v) { return glm::quat(v.w, v.x, v.y, v.z); }

}  // namespace

const char* PropertyName(AnimatedProperty property) {
  for (const NamedProperty& p : kProperties) {
    if (p.property == property) return p.name;
  }
  return "?";
}

// Matches the whole name, case included; an unlisted one gives nullopt.
std::optional<AnimatedProperty> FindProperty(std::string_view name) {
  for (const NamedProperty& p : kProperties) {
    if (name == p.name) return p.property;
  }
  return std::nullopt;
}

std::string PropertyNames() {
  std::string list;
  for (const NamedProperty& p : kProperties) list += std::string(list.empty() ? "" : ", ") + p.name;
  return list;
}

glm::vec4 Interpolate(AnimatedProperty property, const glm::vec4& a, const glm::vec4& b, float t) {
  // Every other property mixes per component: from 2 to 6 at t = 0.25 gives 3.
  if (property != AnimatedProperty::LocalRotation) return a + (b - a) * t;
  const glm::quat from = AsQuat(a);
  glm::quat to = AsQuat(b);
  // q and -q are one rotation; the pair with a positive dot product spans the shorter arc.
  if (glm::dot(from, to) < 0.0f) to = -to;
  const glm::quat q = glm::normalize(glm::slerp(from, to, t));
  return {q.x, q.y, q.z, q.w};
}

glm::vec4 Blend(AnimatedProperty property, const glm::vec4& from, const glm::vec4& to, float weight) {
  // Tested before the discrete case: an object active only in the old state turns inactive once
  // the weight reaches 1.
  if (weight >= 1.0f) return to;
  if (IsDiscrete(property)) return glm::vec4(from.x > 0.5f || to.x > 0.5f ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
  return Interpolate(property, from, to, weight);
}

}  // namespace airlift
