#pragma once

#include <glm/gtc/quaternion.hpp>

// Normalised linear interpolation of rotations from `from` to `to` at `t`, taking the shorter
// way round; the per-step turn of the rotors and of the camera's look-at.
inline glm::quat Nlerp(const glm::quat& from, glm::quat to, float t) {
  if (glm::dot(from, to) < 0.0f) to = -to;
  const glm::quat mixed(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                        from.z + (to.z - from.z) * t);
  return glm::normalize(mixed);
}
