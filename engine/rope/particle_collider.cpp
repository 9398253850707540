/*
 * Measures how far a point lies from a sphere, capsule or box and which way is out, and gives the
 * shape's axis-aligned bounds. Distances are negative inside. Capsules and boxes are measured in
 * the collider's own frame, and the normal is then rotated back.
 */
#include "engine/rope/particle_collider.h"

#include <algorithm>
#include <cmath>

namespace airlift {

namespace {

// Most colliders stand unrotated; a rotation with no vector part leaves a vector as it is, to
// the bit, so it is skipped.
bool Unrotated(const glm::quat& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f; }

glm::vec3 Rotate(bool unrotated, const glm::quat& q, const glm::vec3& v) { return unrotated ? v : q * v; }

}  // namespace

ParticleCollider::Surface ParticleCollider::SignedDistance(const glm::vec3& point) const {
  switch (shape) {
    case ParticleColliderShape::Sphere: {
      const glm::vec3 d = point - center;
      const float length = glm::length(d);
      // At the centre no direction exists, so up is chosen instead of dividing by zero.
      const glm::vec3 normal = length > 1e-12f ? d / length : glm::vec3(0.0f, 1.0f, 0.0f);
      return {length - radius, normal};
    }
    case ParticleColliderShape::Capsule: {
      const glm::vec3 local = glm::conjugate(rotation) * (point - center);
      // Nearest point on the core segment along local y: with halfHeight 1 and radius 0.5, local
      // (2, 3, 0) gives core (0, 1, 0) and distance 2.83 - 0.5 = 2.33.
      const glm::vec3 core(0.0f, std::clamp(local.y, -halfHeight, halfHeight), 0.0f);
      const glm::vec3 d = local - core;
      const float length = glm::length(d);
      const glm::vec3 normal = length > 1e-12f ? d / length : glm::vec3(1.0f, 0.0f, 0.0f);
      return {length - radius, rotation * normal};
    }
    case ParticleColliderShape::Box:
    default: {
      const bool unrotated = Unrotated(rotation);
      const glm::vec3 local = Rotate(unrotated, glm::conjugate(rotation), point - center);
      const glm::vec3 q = glm::abs(local) - halfExtents;
      // Zero counts as positive, so a point on a mid-plane still gets a unit normal when inside.
      const glm::vec3 sign(local.x < 0.0f ? -1.0f : 1.0f, local.y < 0.0f ? -1.0f : 1.0f,
                           local.z < 0.0f ? -1.0f : 1.0f);
      if (q.x > 0.0f || q.y > 0.0f || q.z > 0.0f) {
        const glm::vec3 outside = glm::max(q, glm::vec3(0.0f));
        const float length = glm::length(outside);
        return {length, Rotate(unrotated, rotation, sign * outside / length)};
      }
      // Inside: the nearest face decides, so a particle is pushed out the short way.
      int axis = 0;
      // No component of q is positive here, so the largest marks the nearest face: half extents of
      // 1 and local (0.5, -0.9, 0) give q = (-0.5, -0.1, -1), hence distance -0.1 and local normal
      // (0, -1, 0).
      if (q.y > q[axis]) axis = 1;
      if (q.z > q[axis]) axis = 2;
      glm::vec3 normal(0.0f);
      normal[axis] = sign[axis];
      return {q[axis], Rotate(unrotated, rotation, normal)};
    }
  }
}

void ParticleCollider::Bounds(float margin, glm::vec3& lower, glm::vec3& upper) const {
  glm::vec3 extent(radius);
  switch (shape) {
    case ParticleColliderShape::Sphere:
      break;
    case ParticleColliderShape::Capsule: {
      const glm::vec3 axis = rotation * glm::vec3(0.0f, halfHeight, 0.0f);
      extent = glm::abs(axis) + glm::vec3(radius);
      break;
    }
    case ParticleColliderShape::Box:
    default: {
      const glm::mat3 r = glm::mat3_cast(rotation);
      // Sums the absolute reach of the rotated half axes: a cube with half extents of 1 turned 45
      // degrees about z reaches 0.71 + 0.71 = 1.41 along x.
      extent = glm::abs(r[0]) * halfExtents.x + glm::abs(r[1]) * halfExtents.y +
               glm::abs(r[2]) * halfExtents.z;
      break;
    }
  }
  lower = center - extent - glm::vec3(margin);
  upper = center + extent + glm::vec3(margin);
}

}  // namespace airlift
