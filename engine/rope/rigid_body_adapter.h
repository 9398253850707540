#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/rope/particle_body.h"

namespace airlift {

template <class C>
class TypeBuilder;
class RigidBody;

// Couples the RigidBody on its object to the rope solvers both ways: rope contacts with the
// body's colliders push the body back (without an adapter a body is a moving obstacle the
// rope cannot push). Dynamic attachments to a body pull both ways with or without one.
// The static helpers carry a body's state into solver space and the rope's answer back.
class RigidBodyAdapter final : public Component {
 public:
  // Solver space is a rigid frame: world = rotation * local + origin.
  static void Mirror(const RigidBody& body, const glm::vec3& origin, const glm::quat& rotation,
                     ParticleBody& state);
  // Only the velocities, which are all that impulses change: for a state mirrored since the
  // body last moved.
  static void MirrorVelocities(const RigidBody& body, const glm::quat& rotation, ParticleBody& state);
  static void Apply(RigidBody& body, const glm::quat& rotation, const ParticleBodyImpulse& impulse);

  static void Describe(TypeBuilder<RigidBodyAdapter>& t);
};

}  // namespace airlift
