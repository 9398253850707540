/*
 * Turns a rigid body's world-space state into the solver-space ParticleBody that ropes are solved
 * against, and carries the resulting impulse back. Going in, the origin is taken off the centre of
 * mass and the vectors are turned by the conjugate of the frame's rotation; coming out, the
 * impulse is turned by the rotation itself. Velocities and accelerations are directions, so the
 * origin does not enter into them.
 */
#include "engine/rope/rigid_body_adapter.h"

#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

static const TypeRegistration<RigidBodyAdapter> registration("RigidBodyAdapter");

void RigidBodyAdapter::Describe(TypeBuilder<RigidBodyAdapter>&) {}

void RigidBodyAdapter::Mirror(const RigidBody& body, const glm::vec3& origin, const glm::quat& rotation,
                              ParticleBody& state) {
  // Most solvers stand unrotated: then only the origin moves the body into solver space.
  if (rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
    state.position = body.WorldCenterOfMass() - origin;
    state.orientation = body.Rotation();
    state.linearVelocity = body.Velocity();
    state.angularVelocity = body.AngularVelocity();
    state.inverseMass = body.InverseMass();
    state.inverseInertia = body.WorldInverseInertia();
    state.acceleration = body.PendingAcceleration();
    return;
  }
  // The conjugate is the inverse only for a unit quaternion, so `rotation` has to be normalized.
  const glm::quat inverse = glm::conjugate(rotation);
  state.position = inverse * (body.WorldCenterOfMass() - origin);
  state.orientation = inverse * body.Rotation();
  state.linearVelocity = inverse * body.Velocity();
  state.angularVelocity = inverse * body.AngularVelocity();
  state.inverseMass = body.InverseMass();
  const glm::mat3 r = glm::mat3_cast(inverse);
  // A tensor turns on both sides, unlike the vectors above.
  state.inverseInertia = r * body.WorldInverseInertia() * glm::transpose(r);
  state.acceleration = inverse * body.PendingAcceleration();
}

void RigidBodyAdapter::MirrorVelocities(const RigidBody& body, const glm::quat& rotation, ParticleBody& state) {
  if (rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f)) {
    state.linearVelocity = body.Velocity();
    state.angularVelocity = body.AngularVelocity();
    return;
  }
  const glm::quat inverse = glm::conjugate(rotation);
  state.linearVelocity = inverse * body.Velocity();
  state.angularVelocity = inverse * body.AngularVelocity();
}

void RigidBodyAdapter::Apply(RigidBody& body, const glm::quat& rotation, const ParticleBodyImpulse& impulse) {
  // Zero inverse mass skips the angular impulse too, not just the linear one.
  if (body.InverseMass() <= 0.0f) return;
  body.ApplyImpulse(rotation * impulse.linear, rotation * impulse.angular);
}

}  // namespace airlift
