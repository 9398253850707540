#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace airlift {

enum class ParticleColliderShape { Box, Sphere, Capsule };

// A collider shape as the rope sees it, given in solver space before every step.
struct ParticleCollider {
  ParticleColliderShape shape = ParticleColliderShape::Box;
  glm::vec3 center{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 halfExtents{0.5f};  // box, m
  float radius = 0.5f;          // sphere and capsule, m
  float halfHeight = 0.5f;      // capsule: half the length of its core segment along local y, m
  int index = -1;               // registry index, reported in contacts
  int phase = 0;                // particles of this phase pass through
  int body = -1;                // ParticleSimulation body slot for two-way contacts, -1 none
  glm::vec3 velocity{0.0f};     // m/s, used for friction when `body` is -1
  float friction = 0.6f;        // Coulomb coefficient against rope particles

  struct Surface {
    float distance;    // signed distance of the query point to the surface, m
    glm::vec3 normal;  // outward unit normal at the closest point
  };

  // Signed distance and outward normal at `point` (solver space); exact for all shapes.
  Surface SignedDistance(const glm::vec3& point) const;

  // Axis-aligned bounds in solver space, grown by `margin`.
  void Bounds(float margin, glm::vec3& lower, glm::vec3& upper) const;
};

}  // namespace airlift
