/*
 * Prepares each body's velocity for a world step and settles gliding kinematic bodies after it.
 * IntegrateBodies must run before the step and FinishKinematicSteps after it, linked by the end
 * pose and pending flag kept in the body's native state. Dynamic bodies get forces, drag and
 * frozen axes applied here.
 */
#include "engine/physics/integration.h"

#include <algorithm>

#include "engine/physics/native.h"
#include "engine/physics/rigid_body.h"

namespace airlift {
namespace {

// 0 on the frozen axes, 1 on the free ones.
btVector3 Freedom(RigidBodyConstraints c, RigidBodyConstraints x, RigidBodyConstraints y, RigidBodyConstraints z) {
  return btVector3(Has(c, x) ? 0 : 1, Has(c, y) ? 0 : 1, Has(c, z) ? 0 : 1);
}

btTransform Blend(const btTransform& from, const btTransform& to, float alpha) {
  btTransform out;
  out.setOrigin(from.getOrigin().lerp(to.getOrigin(), alpha));
  out.setRotation(from.getRotation().slerp(to.getRotation(), alpha));
  return out;
}

}  // namespace

void IntegrateBodies(const std::vector<RigidBody*>& bodies, const glm::vec3& g, float dt) {
  for (RigidBody* b : bodies) {
    BodyNative& n = PhysicsAccess::Native(*b);
    btRigidBody& rb = *n.body;
    if (!n.inWorld) continue;
    if (b->isKinematic) {
      if (n.kinematicRemaining > 0.0f) {
        // The share of the way left that this step covers, which keeps the glide even: with 0.02 s
        // left and steps of 0.005 s it is 1/4, 1/3, 1/2, then 1.
        const float alpha = std::min(1.0f, dt / n.kinematicRemaining);
        const btTransform& start = rb.getWorldTransform();
        const btTransform end = alpha >= 1.0f ? n.kinematicTarget : Blend(start, n.kinematicTarget, alpha);
        // Solved where it starts, moving at the step's velocity: moved to the end first, it
        // would hold what hangs on it a step's travel behind. Bullet takes the velocity from
        // the interpolation pose to the pose, so the former is set that far behind the start.
        btTransform behind;
        // Mirrors the end through the start: from 2 to 2.5 the pose behind is 1.5, so Bullet sees
        // 0.5 of travel.
        behind.setOrigin(start.getOrigin() * 2 - end.getOrigin());
        // Undoes the step's turn from the start: 30 degrees going to 40 gives 20.
        behind.setRotation((end.getRotation() * start.getRotation().inverse()).inverse() * start.getRotation());
        rb.setInterpolationWorldTransform(behind);
        n.kinematicStepEnd = end;
        n.kinematicStepPending = true;
        n.kinematicRemaining -= dt;
      }
      n.velocityBeforeStep = ToGlm(rb.getLinearVelocity());
      continue;
    }
    const bool pushed = n.force != glm::vec3(0.0f) || n.torque != glm::vec3(0.0f);
    // Gravity wakes a body only when it has just been switched on; waking it every step would
    // never let it sleep.
    if (pushed || (b->useGravity && !n.gravityIntegrated)) rb.activate(true);
    n.gravityIntegrated = b->useGravity;
    // The solver honours the same factors in contacts and joints.
    const RigidBodyConstraints c = b->constraints;
    const btVector3 linearFreedom = Freedom(c, RigidBodyConstraints::FreezePositionX, RigidBodyConstraints::FreezePositionY,
                                            RigidBodyConstraints::FreezePositionZ);
    const btVector3 angularFreedom = Freedom(c, RigidBodyConstraints::FreezeRotationX, RigidBodyConstraints::FreezeRotationY,
                                             RigidBodyConstraints::FreezeRotationZ);
    rb.setLinearFactor(linearFreedom);
    rb.setAngularFactor(angularFreedom);
    // A sleeping body gains no speed, or gravity would build up in it while it rests.
    if (!rb.isActive()) {
      n.velocityBeforeStep = glm::vec3(0.0f);
      continue;
    }
    const float invMass = rb.getInvMass();
    glm::vec3 v = ToGlm(rb.getLinearVelocity());
    v += ((b->useGravity ? g : glm::vec3(0.0f)) + n.force * invMass) * dt;
    // Clamped at 0 so that strong drag stops the body instead of reversing it: drag 2 at 0.02 s
    // keeps 0.96, drag 100 would give -1.
    v *= std::max(0.0f, 1.0f - b->drag * dt);
    v *= ToGlm(linearFreedom);
    glm::vec3 w = ToGlm(rb.getAngularVelocity());
    w += ToGlm(rb.getInvInertiaTensorWorld() * ToBt(n.torque)) * dt;
    w *= std::max(0.0f, 1.0f - b->angularDrag * dt);
    w *= ToGlm(angularFreedom);
    rb.setLinearVelocity(ToBt(v));
    rb.setAngularVelocity(ToBt(w));
    n.velocityBeforeStep = v;
  }
}

void FinishKinematicSteps(const std::vector<RigidBody*>& bodies) {
  for (RigidBody* b : bodies) {
    BodyNative& n = PhysicsAccess::Native(*b);
    if (!n.kinematicStepPending) continue;
    // Cleared before the checks, so a body that left the world or turned dynamic never jumps to a
    // stale pose later.
    n.kinematicStepPending = false;
    if (!n.inWorld || !b->isKinematic) continue;
    n.body->setWorldTransform(n.kinematicStepEnd);
    // With both poses equal, a body that glides no further shows no velocity in the next step.
    n.body->setInterpolationWorldTransform(n.kinematicStepEnd);
  }
}

}  // namespace airlift
