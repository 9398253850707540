// Building the joints' Bullet constraints from the components.

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/joint.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace airlift {

void Physics::DestroyConstraint(Joint& j) {
  JointNative& n = *j._native;
  if (n.constraint) {
    _world->world.removeConstraint(n.constraint.get());
    n.constraint.reset();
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

  const float step = _scene.GetEngine().GetTime().FixedDeltaTime();
  if (layout.kind == JointLayout::Kind::Hinge) {
    // Bullet turns hinges about the frame's z: turn the frame so that its z is our x.
    const btTransform turn(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
    auto hinge = std::make_unique<btHingeConstraint>(rbA, *rbB, frameA * turn, frameB * turn, false);
    if (layout.useLimits) hinge->setLimit(layout.lowerAngle, layout.upperAngle);
    if (layout.useMotor) hinge->enableAngularMotor(true, layout.motorVelocity, layout.motorTorque * step);
    n.constraint = std::move(hinge);
  } else {
    auto dof = std::make_unique<btGeneric6DofSpring2Constraint>(rbA, *rbB, frameA, frameB, RO_XYZ);
    dof->setLinearLowerLimit(ToBt(layout.linearLower));
    dof->setLinearUpperLimit(ToBt(layout.linearUpper));
    dof->setAngularLowerLimit(ToBt(layout.angularLower));
    dof->setAngularUpperLimit(ToBt(layout.angularUpper));
    n.constraint = std::move(dof);
  }
  n.constraint->setJointFeedback(&n.feedback);
  if (std::isfinite(j.breakForce)) n.constraint->setBreakingImpulseThreshold(std::max(0.0f, j.breakForce) * step);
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
  }
}

}  // namespace airlift
