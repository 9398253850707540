#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace airlift {

// The state of one rigid body as the rope sees it, in solver space. The caller (the
// rigid-body adapter) fills it from the physics engine before every substep; the
// rope solves against the body's predicted pose and answers with an impulse.
struct ParticleBody {
  glm::vec3 position{0.0f};         // centre of mass, m
  glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 linearVelocity{0.0f};   // m/s
  glm::vec3 angularVelocity{0.0f};  // rad/s
  float inverseMass = 0.0f;         // 1/kg; 0 is kinematic or static
  glm::mat3 inverseInertia{0.0f};   // world-aligned inverse inertia tensor, 1/(kg m^2)
  // What the physics engine will add to the velocity over the substep on its own
  // (gravity, if the body uses it), m/s^2. With it the rope solves against the pose the
  // body will reach, as XPBD requires, instead of the pose it has now.
  glm::vec3 acceleration{0.0f};

  // Generalized inverse mass for a unit impulse along `direction` at `arm` (the
  // point relative to the centre of mass): 1/m + (r x n) . I^-1 (r x n).
  float InverseMassAt(const glm::vec3& arm, const glm::vec3& direction) const {
    const glm::vec3 rn = glm::cross(arm, direction);
    return inverseMass + glm::dot(rn, inverseInertia * rn);
  }

  // Where the body point at `arm` (from the centre of mass) will be after h seconds
  // without the rope: semi-implicit Euler, as the physics engine integrates.
  glm::vec3 PredictedPoint(const glm::vec3& arm, float h) const {
    return position + (linearVelocity + acceleration * h) * h + arm +
           glm::cross(angularVelocity, arm) * h;
  }

  glm::vec3 PointVelocity(const glm::vec3& point) const {
    return linearVelocity + glm::cross(angularVelocity, point - position);
  }
};

// What the rope did to a body during the substeps since it was last taken: a linear
// impulse through the centre of mass (N s) and an angular impulse about it (N m s),
// both in solver space. The adapter applies them to the physics body.
struct ParticleBodyImpulse {
  glm::vec3 linear{0.0f};
  glm::vec3 angular{0.0f};
};

}  // namespace airlift
