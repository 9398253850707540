// Registering the components as they are enabled and disabled.

#include <algorithm>

#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace airlift {
namespace {
// Below these speeds for two seconds a body goes to sleep (m/s, rad/s).
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
}  // namespace

void Physics::Register(RigidBody& body) {
  if (body._physics) return;
  body._physics = this;
  BodyNative& n = *body._native;
  btRigidBody::btRigidBodyConstructionInfo info(body.mass, nullptr, &n.empty, btVector3(1, 1, 1));
  n.body = std::make_unique<btRigidBody>(info);
  n.body->setUserPointer(&body);
  n.body->setUserIndex(static_cast<int>(NativeKind::Body));
  n.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
  n.body->setDamping(0, 0);
  n.body->setLinearVelocity(ToBt(body._velocity));
  n.body->setAngularVelocity(ToBt(body._angularVelocity));
  n.dirty = true;
  n.seenValid = false;
  _bodies.push_back(&body);
  _bodiesByDepth.push_back(&body);
  _depthOrderDirty = true;
  // Colliders already registered below it now belong to it.
  for (Collider* c : _colliders) c->_native->attached = false;
}

void Physics::Unregister(RigidBody& body) {
  if (body._physics != this) return;
  BodyNative& n = *body._native;
  for (Joint* j : _joints) {
    if (j->_native->builtBody == &body || j->_native->builtConnected == &body) DestroyConstraint(*j);
  }
  for (Collider* c : _colliders) {
    if (c->_native->body == &body) DetachCollider(*c);
  }
  if (n.body) {
    body._velocity = ToGlm(n.body->getLinearVelocity());
    body._angularVelocity = ToGlm(n.body->getAngularVelocity());
    if (n.inWorld) {
      n.body->activate(true);
      _world->world.removeRigidBody(n.body.get());
    }
  }
  while (n.compound.getNumChildShapes() > 0) n.compound.removeChildShapeByIndex(n.compound.getNumChildShapes() - 1);
  n.children.clear();
  n.body.reset();
  n.inWorld = false;
  n.dirty = true;
  n.builtMass = -1.0f;
  std::erase(_bodies, &body);
  std::erase(_bodiesByDepth, &body);
  body._physics = nullptr;
}

void Physics::Register(Collider& collider) {
  if (collider._physics) return;
  collider._physics = this;
  collider._id = _nextId++;
  collider._native->attached = false;
  _colliders.push_back(&collider);
}

void Physics::Unregister(Collider& collider) {
  if (collider._physics != this) return;
  DetachCollider(collider);
  collider._native->shape.reset();
  collider._native->built = ColliderKey{};
  std::erase(_colliders, &collider);
  collider._physics = nullptr;
}

void Physics::Register(Joint& joint) {
  if (joint._physics) return;
  joint._physics = this;
  _joints.push_back(&joint);
}

void Physics::Unregister(Joint& joint) {
  if (joint._physics != this) return;
  DestroyConstraint(joint);
  std::erase(_joints, &joint);
  joint._physics = nullptr;
}
}  // namespace airlift
