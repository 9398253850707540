// Registering the components as they are enabled and disabled. Each change touches only
// what it concerns: adding a body re-resolves the colliders below it, removing one the
// colliders and joints built on it, so the cost does not grow with the rest of the scene.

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

// The colliders at or below `o` look up their body again; the bodies below it read their
// pose afresh (whether another body carries them may have changed).
void MarkForResolve(const SceneObject& o, const Physics& physics) {
  for (const auto& c : o.Components()) {
    if (auto* collider = dynamic_cast<Collider*>(c.get())) {
      if (PhysicsAccess::WorldOf(*collider) == &physics) PhysicsAccess::Native(*collider).resolve = true;
    } else if (auto* body = dynamic_cast<RigidBody*>(c.get())) {
      PhysicsAccess::Native(*body).chain.clear();
      PhysicsAccess::Native(*body).chainSame = false;
    }
  }
  for (const auto& child : o.Children()) MarkForResolve(*child, physics);
}

}  // namespace

void Physics::Register(RigidBody& body) {
  if (body._physics) return;
  body._physics = this;
  BodyNative& n = *body._native;
  n.handle = _world->bodies.Add(body);
  btRigidBody::btRigidBodyConstructionInfo info(body.mass, nullptr, &n.empty, btVector3(1, 1, 1));
  n.body = std::make_unique<btRigidBody>(info);
  Tag(*n.body, NativeKind::Body, n.handle);
  n.body->setSleepingThresholds(kSleepLinear, kSleepAngular);
  n.body->setDamping(0, 0);
  n.body->setLinearVelocity(ToBt(body._velocity));
  n.body->setAngularVelocity(ToBt(body._angularVelocity));
  n.dirty = true;
  n.entering = true;
  n.easeUntil = -1.0;
  n.seenValid = false;
  n.chain.clear();
  n.chainSame = false;
  body.GetTransform().Watch(_bodyMoves, n.handle.index);
  InsertByDepth(n.handle);
  // Colliders at or below it may now belong to it.
  MarkForResolve(body.Owner(), *this);
}

void Physics::Unregister(RigidBody& body) {
  if (body._physics != this) return;
  BodyNative& n = *body._native;
  // Copies: destroying and detaching edit these lists.
  const std::vector<JointHandle> joints = n.joints;
  for (JointHandle h : joints) {
    if (Joint* j = _world->joints.Get(h)) DestroyConstraint(*j);
  }
  const std::vector<ColliderHandle> members = n.members;
  for (ColliderHandle h : members) {
    if (Collider* c = _world->colliders.Get(h)) {
      DetachCollider(*c);
      c->_native->resolve = true;
    }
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
  n.members.clear();
  n.joints.clear();
  n.body.reset();
  n.inWorld = false;
  n.dirty = true;
  n.builtMass = -1.0f;
  n.chain.clear();
  n.chainSame = false;
  body.GetTransform().Unwatch(_bodyMoves, n.handle.index);
  std::erase(_bodiesByDepth, n.handle);
  _world->bodies.Remove(n.handle);
  n.handle = {};
  body._physics = nullptr;
}

void Physics::Register(Collider& collider) {
  if (collider._physics) return;
  collider._physics = this;
  collider._id = _nextId++;
  ColliderNative& n = *collider._native;
  n.handle = _world->colliders.Add(collider);
  collider.GetTransform().Watch(_colliderMoves, n.handle.index);
  n.attached = false;
  n.resolve = true;
  n.chainValid = false;
}

void Physics::Unregister(Collider& collider) {
  if (collider._physics != this) return;
  ColliderNative& n = *collider._native;
  DetachCollider(collider);
  n.shape.reset();
  n.built = ColliderKey{};
  n.chain.clear();
  n.chainValid = false;
  collider.GetTransform().Unwatch(_colliderMoves, n.handle.index);
  _world->colliders.Remove(n.handle);
  n.handle = {};
  collider._physics = nullptr;
}

void Physics::Register(Joint& joint) {
  if (joint._physics) return;
  joint._physics = this;
  joint._native->handle = _world->joints.Add(joint);
}

void Physics::Unregister(Joint& joint) {
  if (joint._physics != this) return;
  DestroyConstraint(joint);
  _world->joints.Remove(joint._native->handle);
  joint._native->handle = {};
  joint._physics = nullptr;
}

}  // namespace airlift
