#pragma once

#include <cmath>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace airlift {

class Component;

// A NaN or an infinity that reaches a pose, a velocity or a force spreads through every
// simulation it touches within a step and never leaves. So each public setter of such a value
// (Transform, RigidBody, RopeActor, the field readers of data files) checks it once where it
// enters, refuses it with one log line naming the object, and keeps the value it had: the
// scene goes on. Inner loops (solver substeps, per particle) trust what got past the entry.
inline bool IsFinite(float v) { return std::isfinite(v); }
inline bool IsFinite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool IsFinite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Logs "'Crate': RigidBody.AddForce refused a NaN or infinite value (nan, 0, 0); ignored".
// `entry` names the type and call; the values are printed as given.
void RefuseNonFinite(const Component& at, std::string_view entry, float value);
void RefuseNonFinite(const Component& at, std::string_view entry, const glm::vec3& value);
void RefuseNonFinite(const Component& at, std::string_view entry, const glm::quat& value);

}  // namespace airlift
