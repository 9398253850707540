// Building the joints' Bullet constraints from the components.

#include <algorithm>
#include <cmath>

#include "engine/core/call_safely.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/joint.h"
#include "engine/physics/joint_break_receiver.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace airlift {
namespace {
// Bullet's defaults for a hinge limit: acts fully from 90 % of the way into it, corrects 30 %
// of a violation per step.
constexpr float kHingeLimitSoftness = 0.9f;
constexpr float kHingeLimitBias = 0.3f;
}  // namespace

void Physics::DestroyConstraint(Joint& j) {
  JointNative& n = *j._native;
  if (n.constraint) {
    _world->world.removeConstraint(n.constraint.get());
    n.constraint.reset();
    n.hinge = nullptr;
    n.cone = nullptr;
  }
  // Both sides forget it; a side already gone reads as empty.
  for (BodyHandle side : {n.builtBody, n.builtConnected}) {
    RigidBody* b = _world->bodies.Get(side);
    if (!b) continue;
    std::erase(b->_native->joints, n.handle);
    if (b->_native->body) b->_native->body->activate(true);
  }
  n.builtBody = {};
  n.builtConnected = {};
}

void Physics::RebuildJoint(Joint& j) {
  JointNative& n = *j._native;
  RigidBody* own = j.Body();
  RigidBody* connected = j.connectedBody.Get();
  if (connected && (connected == own || !connected->_physics || !connected->_native->inWorld)) connected = nullptr;
  DestroyConstraint(j);
  const JointLayout layout = j.Layout();
  const Transform& ownT = own->GetTransform();
  const glm::quat ownRot = ownT.Rotation();
  glm::vec3 x = ownRot * layout.primaryAxis;
  x = glm::length(x) > 1e-6f ? glm::normalize(x) : glm::vec3(1, 0, 0);
  glm::vec3 y = ownRot * layout.secondaryAxis;
  y -= x * glm::dot(x, y);
  if (glm::length(y) < 1e-6f) y = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) - x * x.y : glm::vec3(1, 0, 0) - x * x.x;
  y = glm::normalize(y);
  const glm::vec3 z = glm::cross(x, y);
  const glm::quat frameRot = glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
  const glm::vec3 anchorWorld = ownT.TransformPoint(j.anchor);

  const BodyHandle connectedHandle = connected ? connected->_native->handle : BodyHandle{};
  if (!n.connectionKnown || connectedHandle != n.lastConnected || j.autoConfigureConnectedAnchor != n.builtAutoConfigure) {
    if (connected) {
      const Transform& ct = connected->GetTransform();
      n.connectedRotation = glm::normalize(glm::inverse(ct.Rotation()) * frameRot);
      if (j.autoConfigureConnectedAnchor) j.connectedAnchor = ct.InverseTransformPoint(anchorWorld);
    } else {
      n.connectedRotation = frameRot;
      if (j.autoConfigureConnectedAnchor) j.connectedAnchor = anchorWorld;
    }
    n.connectionKnown = true;
    n.lastConnected = connectedHandle;
  }
  btTransform frameB;
  btRigidBody* rbB = &btTypedConstraint::getFixedBody();
  if (connected) {
    const Transform& ct = connected->GetTransform();
    frameB = connected->_native->body->getWorldTransform().inverse() *
             ToBt(ct.TransformPoint(j.connectedAnchor), glm::normalize(ct.Rotation() * n.connectedRotation));
    rbB = connected->_native->body.get();
  } else {
    frameB = ToBt(j.connectedAnchor, n.connectedRotation);
  }
  btRigidBody& rbA = *own->_native->body;
  btTransform frameA = rbA.getWorldTransform().inverse() * ToBt(anchorWorld, frameRot);

  n.hinge = nullptr;
  n.cone = nullptr;
  if (layout.kind == JointLayout::Kind::Hinge) {
    // Bullet turns hinges about the frame's z: turn the frame so that its z is our x.
    const btTransform turn(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
    auto hinge = std::make_unique<btHingeConstraint>(rbA, *rbB, frameA * turn, frameB * turn, false);
    if (layout.useLimits) {
      // Bullet's hinge turns its relaxation factor into a rebound of that share of the speed,
      // scaled by the bias factor as its position errors are.
      hinge->setLimit(layout.lowerAngle, layout.upperAngle, kHingeLimitSoftness, kHingeLimitBias,
                      layout.limitBounciness / kHingeLimitBias);
    }
    // The motor's impulse limit is set before every step from the step's length (DriveJoints).
    if (layout.useMotor) hinge->enableAngularMotor(true, layout.motorVelocity, 0.0f);
    n.hinge = hinge.get();
    n.constraint = std::move(hinge);
  } else if (layout.kind == JointLayout::Kind::Cone) {
    // Bullet's twist range is symmetric about the frame: turn the own side's frame about the
    // twist axis to the middle of [lower, upper], so that +-half of it covers the range.
    const float middle = 0.5f * (layout.angularLower.x + layout.angularUpper.x);
    const float half = 0.5f * (layout.angularUpper.x - layout.angularLower.x);
    const btTransform turn(btQuaternion(btVector3(1, 0, 0), -middle));
    auto cone = std::make_unique<btConeTwistConstraint>(rbA, *rbB, frameA * turn, frameB);
    // Bullet's first span turns about the frame's z, its second about y. A soft limit is left
    // to DriveJoints: Bullet's is opened to a half-turn.
    const bool softSwing = layout.swingLimitSpring > 0.0f;
    const bool softTwist = layout.twistLimitSpring > 0.0f;
    cone->setLimit(softSwing ? SIMD_PI : layout.angularUpper.z, softSwing ? SIMD_PI : layout.angularUpper.y,
                   softTwist ? SIMD_PI : half);
    n.cone = cone.get();
    n.constraint = std::move(cone);
  } else {
    auto dof = std::make_unique<btGeneric6DofSpring2Constraint>(rbA, *rbB, frameA, frameB, RO_XYZ);
    dof->setLinearLowerLimit(ToBt(layout.linearLower));
    dof->setLinearUpperLimit(ToBt(layout.linearUpper));
    dof->setAngularLowerLimit(ToBt(layout.angularLower));
    dof->setAngularUpperLimit(ToBt(layout.angularUpper));
    n.constraint = std::move(dof);
  }
  n.anchorInA = frameA.getOrigin();
  n.torqueAtAnchor = glm::vec3(0.0f);
  n.constraint->setJointFeedback(&n.feedback);
  n.feedback = btJointFeedback();
  _world->world.addConstraint(n.constraint.get(), !j.enableCollision);
  rbA.activate(true);
  if (connected) rbB->activate(true);

  n.builtSpec = layout;
  n.builtBody = own->_native->handle;
  n.builtConnected = connectedHandle;
  own->_native->joints.push_back(n.handle);
  if (connected) connected->_native->joints.push_back(n.handle);
  n.builtGeneration = own->_native->generation;
  n.builtConnectedGeneration = connected ? connected->_native->generation : 0;
  n.builtAnchor = j.anchor;
  n.builtConnectedAnchor = j.connectedAnchor;
  n.builtAutoConfigure = j.autoConfigureConnectedAnchor;
  n.builtCollision = j.enableCollision;
}

void Physics::ApplySolverPasses(Joint& j) {
  // Bullet reads -1 as the world's passes.
  const int passes = j.solverIterations > 0 ? std::min(j.solverIterations, PhysicsSettings::kMaxSolverIterations) : -1;
  btTypedConstraint& c = *j._native->constraint;
  if (c.getOverrideNumSolverIterations() != passes) c.setOverrideNumSolverIterations(passes);
}

void Physics::SyncJoints() {
  const auto& joints = _world->joints.Items();
  for (size_t i = 0; i < joints.size(); ++i) {
    Joint* j = joints[i];
    JointNative& n = *j->_native;
    if (j->_broken) continue;
    RigidBody* own = j->Body();
    if (!own || !own->_native->inWorld) {
      if (n.constraint) DestroyConstraint(*j);
      if (!own && !n.warnedNoBody) {
        Log::Error(j->Name() + ": a joint needs a RigidBody on its own object; it does nothing");
        n.warnedNoBody = true;
      }
      continue;
    }
    RigidBody* connected = j->connectedBody.Get();
    if (connected && (connected == own || !connected->_physics || !connected->_native->inWorld)) connected = nullptr;
    const bool same = n.constraint && n.builtBody == own->_native->handle &&
                      n.builtConnected == (connected ? connected->_native->handle : BodyHandle{}) &&
                      n.builtGeneration == own->_native->generation &&
                      n.builtConnectedGeneration == (connected ? connected->_native->generation : 0) &&
                      n.builtAnchor == j->anchor && n.builtConnectedAnchor == j->connectedAnchor &&
                      n.builtAutoConfigure == j->autoConfigureConnectedAnchor &&
                      n.builtCollision == j->enableCollision && n.builtSpec == j->Layout();
    if (!same) RebuildJoint(*j);
    if (n.constraint) ApplySolverPasses(*j);
  }
}

namespace {

// Inertia the two bodies offer together about a world axis (kg m^2), or 0 when neither turns.
float InertiaAbout(const btRigidBody& a, const btRigidBody& b, const btVector3& axis) {
  const btScalar inverse = axis.dot(a.getInvInertiaTensorWorld() * axis) + axis.dot(b.getInvInertiaTensorWorld() * axis);
  return inverse > 0 ? 1.0f / static_cast<float>(inverse) : 0.0f;
}

// A spring and damper acting as a torque about `axis` (world, unit) on a, and the opposite on b,
// for a step of dt: torque = k (target - angle) - c speed. Integrated with the velocities
// (symplectic Euler: energy-keeping, so periods hold), which is stable while omega dt < 2 with
// omega = sqrt(k / I); stiffness and damping are capped at omega dt = 1 and c dt = I.
void SpringTorque(btRigidBody& a, btRigidBody& b, const btVector3& axis, float k, float c, float offset, float speed,
                  float dt) {
  const float inertia = InertiaAbout(a, b, axis);
  if (inertia <= 0.0f) return;
  k = std::min(k, inertia / (dt * dt));
  c = std::min(c, inertia / dt);
  const btVector3 impulse = axis * ((-k * offset - c * speed) * dt);
  a.applyTorqueImpulse(impulse);
  b.applyTorqueImpulse(-impulse);
}

// Angular speed of a against b about a world axis.
float RelativeSpeed(const btRigidBody& a, const btRigidBody& b, const btVector3& axis) {
  return static_cast<float>(axis.dot(a.getAngularVelocity() - b.getAngularVelocity()));
}

// The soft limits of a cone: the relative rotation split into a twist about the frame's x
// and a swing of x away from the connected side's x.
void SoftConeLimits(btConeTwistConstraint& cone, const JointLayout& layout, float dt) {
  btTypedConstraint& base = cone;  // the cone's own accessors are const only
  btRigidBody& a = base.getRigidBodyA();
  btRigidBody& b = base.getRigidBodyB();
  if (!a.isActive() && !b.isActive()) return;
  const btTransform frameA = a.getWorldTransform() * cone.getAFrame();
  const btTransform frameB = b.getWorldTransform() * cone.getBFrame();
  // Own frame relative to the connected one: q = swing * twist, twist about x.
  const btQuaternion q = frameB.getRotation().inverse() * frameA.getRotation();
  const btScalar twistNorm = btSqrt(q.w() * q.w() + q.x() * q.x());
  const btQuaternion twist = twistNorm > 1e-9f ? btQuaternion(q.x() / twistNorm, 0, 0, q.w() / twistNorm) : btQuaternion::getIdentity();
  if (layout.twistLimitSpring > 0.0f) {
    const float angle = static_cast<float>(2 * btAtan2(twist.x(), twist.w()));
    const float half = 0.5f * (layout.angularUpper.x - layout.angularLower.x);
    const float beyond = std::abs(angle) - half;
    if (beyond > 0.0f) {
      const btVector3 axis = frameA.getBasis().getColumn(0);
      const float sign = angle > 0 ? 1.0f : -1.0f;
      SpringTorque(a, b, axis * sign, layout.twistLimitSpring, layout.twistLimitDamper, beyond, RelativeSpeed(a, b, axis * sign), dt);
    }
  }
  if (layout.swingLimitSpring > 0.0f) {
    const btQuaternion swing = q * twist.inverse();
    const btVector3 along(0, swing.y(), swing.z());  // sin(angle / 2) times the swing axis, connected frame
    const btScalar s = along.length();
    if (s > 1e-6f) {
      const float angle = static_cast<float>(2 * btAtan2(s, btFabs(swing.w())));
      const btVector3 unit = along / s * (swing.w() < 0 ? -1 : 1);
      // The limit for this direction, on the ellipse with half-axes about y and about z.
      const float ey = static_cast<float>(unit.y()) / std::max(layout.angularUpper.y, 1e-4f);
      const float ez = static_cast<float>(unit.z()) / std::max(layout.angularUpper.z, 1e-4f);
      const float limit = 1.0f / std::sqrt(ey * ey + ez * ez);
      const float beyond = angle - limit;
      if (beyond > 0.0f) {
        const btVector3 axis = frameB.getBasis() * unit;
        SpringTorque(a, b, axis, layout.swingLimitSpring, layout.swingLimitDamper, beyond, RelativeSpeed(a, b, axis), dt);
      }
    }
  }
}

}  // namespace

void Physics::DriveJoints(float dt) {
  for (Joint* j : _world->joints.Items()) {
    JointNative& n = *j->_native;
    const JointLayout& layout = n.builtSpec;
    if (n.cone) SoftConeLimits(*n.cone, layout, dt);
    if (!n.hinge) continue;
    // Bullet limits the motor by an impulse per step: the torque times the step simulated.
    if (layout.useMotor) n.hinge->setMaxMotorImpulse(std::max(0.0f, layout.motorTorque) * dt);
    if (!layout.useSpring || (layout.springStiffness <= 0.0f && layout.springDamper <= 0.0f)) continue;
    btRigidBody& a = n.hinge->getRigidBodyA();
    btRigidBody& b = n.hinge->getRigidBodyB();
    if (!a.isActive() && !b.isActive()) continue;
    // In the hinge angle's own sense: it grows with the own body's turn about the axis.
    const btVector3 axis = a.getWorldTransform().getBasis() * n.hinge->getAFrame().getBasis().getColumn(2) * kHingeAngleSign;
    const float angle = static_cast<float>(n.hinge->getHingeAngle());
    SpringTorque(a, b, axis, layout.springStiffness, layout.springDamper, angle - layout.springTarget, RelativeSpeed(a, b, axis), dt);
  }
}

void Physics::CheckJointBreaks() {
  for (Joint* j : _world->joints.Items()) {
    JointNative& n = *j->_native;
    if (!n.constraint || j->_broken) continue;
    // Bullet's feedback is the step's impulses over the step's length: forces, whatever the step.
    // Its torque is about the body's centre of mass; the joint carries it about its anchor.
    const btRigidBody& a = n.constraint->getRigidBodyA();
    const glm::vec3 force = ToGlm(n.feedback.m_appliedForceBodyA);
    const glm::vec3 lever = ToGlm(a.getWorldTransform().getBasis() * n.anchorInA);
    n.torqueAtAnchor = ToGlm(n.feedback.m_appliedTorqueBodyA) - glm::cross(lever, force);
    const float f = glm::length(force);
    const float t = glm::length(n.torqueAtAnchor);
    if (!(f > std::max(0.0f, j->breakForce)) && !(t > std::max(0.0f, j->breakTorque))) continue;
    j->_broken = true;
    n.forceAtBreak = f;
    // The feedback stays readable for the receivers; the constraint stops acting now.
    _world->world.removeConstraint(n.constraint.get());
    n.constraint->getRigidBodyA().activate(true);
    n.constraint->getRigidBodyB().activate(true);
    _brokenJoints.emplace_back(j);
  }
}

void Physics::SendJointBreaks() {
  // By index: a receiver may break or destroy other joints.
  for (size_t i = 0; i < _brokenJoints.size(); ++i) {
    Joint* j = _brokenJoints[i].Get();
    if (!j || j->IsDestroying()) continue;
    const float force = j->_native->forceAtBreak;
    SceneObject& owner = j->Owner();
    for (size_t c = 0; c < owner.Components().size(); ++c) {
      Component* component = owner.Components()[c].get();
      auto* receiver = dynamic_cast<JointBreakReceiver*>(component);
      if (!receiver || !component->IsLive() || component->IsDestroying()) continue;
      CallSafely(*component, "OnJointBreak", [&] { receiver->OnJointBreak(force); });
    }
    // A receiver may have destroyed the joint (or its object) already.
    j = _brokenJoints[i].Get();
    if (j && !j->IsDestroying()) Destroy(static_cast<Component*>(j));
  }
  _brokenJoints.clear();
}

}  // namespace airlift
