// Keeping the bodies' Bullet objects in step with the components, and their poses back.

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/insertion_sort.h"
#include "engine/core/transform.h"
#include "engine/physics/chain_snapshot.h"
#include "engine/physics/collider.h"
#include "engine/physics/mass_properties.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace airlift {
namespace {

// Another live body above `o`: a move of that body carries this one.
bool HasBodyAbove(const SceneObject& o) {
  for (const SceneObject* s = o.Parent(); s; s = s->Parent()) {
    for (const auto& c : s->Components()) {
      auto* body = dynamic_cast<RigidBody*>(c.get());
      if (body && body->IsLive() && PhysicsAccess::Native(*body).body) return true;
    }
  }
  return false;
}

}  // namespace

void Physics::ClearCompound(RigidBody& b) {
  BodyNative& n = *b._native;
  if (n.inWorld) {
    _world->world.removeRigidBody(n.body.get());
    n.inWorld = false;
  }
  for (ColliderHandle h : n.children) {
    if (Collider* c = _world->colliders.Get(h)) c->_native->childIndex = -1;
  }
  n.children.clear();
  while (n.compound.getNumChildShapes() > 0) n.compound.removeChildShapeByIndex(n.compound.getNumChildShapes() - 1);
  if (n.body) n.body->setCollisionShape(&n.empty);
  n.direct = false;
  n.dirty = true;
}

// The seen pose and the chain it was read from, taken together.
void Physics::SeePose(RigidBody& b, bool checkNesting) {
  BodyNative& n = *b._native;
  const Transform& t = b.GetTransform();
  n.seenPosition = t.Position();
  n.seenRotation = t.Rotation();
  n.seenValid = true;
  TakeChain(b.Owner(), n.chain);
  n.chainSame = true;
  const int depth = static_cast<int>(n.chain.size()) - 1;
  if (depth != n.depth) {
    n.depth = depth;
    _depthOrderDirty = true;
  }
  if (checkNesting) n.nested = depth > 0 && HasBodyAbove(b.Owner());
}

void Physics::RebuildBody(RigidBody& b) {
  BodyNative& n = *b._native;
  btRigidBody& rb = *n.body;
  ClearCompound(b);
  // Children in registration order, whatever order they were attached in.
  auto& colliders = _childScratch;
  colliders.clear();
  for (ColliderHandle h : n.members) {
    Collider* c = _world->colliders.Get(h);
    if (c && !c->_native->built.trigger && c->_native->attached) colliders.push_back(c);
  }
  std::sort(colliders.begin(), colliders.end(), [](const Collider* x, const Collider* y) { return x->Id() < y->Id(); });
  auto& natives = _massScratch;
  natives.clear();
  for (Collider* c : colliders) {
    c->_native->childIndex = static_cast<int>(n.children.size());
    c->_native->layer = b.Owner().layer;
    n.children.push_back(c->_native->handle);
    natives.push_back(c->_native.get());
  }
  const float mass = std::max(b.mass, 1e-6f);
  const MassProperties props = ComputeMassProperties(mass, natives);
  const btVector3 diagonal = props.inertia;
  n.principal = props.principal;
  const btTransform toPrincipal = n.principal.inverse();
  for (const ColliderNative* child : natives) {
    const ColliderNative& cn = *child;
    n.compound.addChildShape(toPrincipal * ToBt(cn.built.position, cn.built.rotation), cn.shape.get());
  }
  // One collider at the centre of mass: its own shape, without the compound. Convex pairs keep
  // their contacts until the shapes part; a compound drops a child's as soon as the bounds do.
  btCollisionShape* shape = n.children.empty() ? static_cast<btCollisionShape*>(&n.empty) : &n.compound;
  n.direct = false;
  if (n.children.size() == 1) {
    const btTransform& child = n.compound.getChildTransform(0);
    const bool identity = child.getOrigin().length2() < 1e-12f &&
                          std::abs(std::abs(child.getRotation().getW()) - 1.0f) < 1e-7f;
    if (identity) {
      shape = natives.front()->shape.get();
      n.direct = true;
    }
  }

  n.builtMass = b.mass;
  n.builtKinematic = b.isKinematic;
  n.builtLayer = b.Owner().layer;
  rb.setCollisionShape(shape);
  int flags = (rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK) & ~btCollisionObject::CF_KINEMATIC_OBJECT;
  if (n.children.empty()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  else flags &= ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (b.isKinematic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setCollisionFlags(flags);
    rb.setMassProps(mass, diagonal);
    rb.forceActivationState(ACTIVE_TAG);
    rb.setDeactivationTime(0);
  }
  n.fellOut = false;
  SeePose(b, true);
  const btTransform pose = ToBt(n.seenPosition, n.seenRotation) * n.principal;
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  n.kinematicRemaining = 0.0f;
  rb.updateInertiaTensor();
  // Continuous collision for fast, small bodies: a throw must not pass through a thin wall.
  btVector3 lo, hi;
  rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 size = hi - lo;
  const float smallest = std::min({size.x(), size.y(), size.z()});
  rb.setCcdMotionThreshold(0.5f * smallest);
  rb.setCcdSweptSphereRadius(0.4f * smallest);
  _world->world.addRigidBody(&rb, b.isKinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
  rb.setGravity(btVector3(0, 0, 0));
  rb.activate(true);
  n.inWorld = true;
  n.dirty = false;
  ++n.generation;
  if (n.entering) {
    n.easeUntil = _world->time + kEntryEaseTime;
    _world->easeUntil = std::max(_world->easeUntil, n.easeUntil);
  }
  n.entering = false;
}

void Physics::CheckBodyChains() {
  // Only the bodies whose Transform or one above it reported a change can have a chain that
  // moved; the others keep the flag their last look left.
  for (uint32_t slot : _bodyMoves.Changed()) {
    RigidBody* b = _world->bodies.AtSlot(slot);
    if (!b) continue;
    BodyNative& n = *b->_native;
    n.chainSame = n.chainSame && n.seenValid && ChainMatches(b->Owner(), n.chain, n.chain.size());
  }
}

void Physics::SyncBodies() {
  const auto& bodies = _world->bodies.Items();
  for (size_t i = 0; i < bodies.size(); ++i) {
    RigidBody* b = bodies[i];
    BodyNative& n = *b->_native;
    if (b->mass != n.builtMass || b->isKinematic != n.builtKinematic || b->Owner().layer != n.builtLayer) n.dirty = true;
    if (n.dirty) {
      RebuildBody(*b);
      continue;
    }
    // Nothing on the way to the root moved: the pose is the one seen.
    if (n.chainSame) continue;
    const glm::vec3 seenPosition = n.seenPosition;
    const glm::quat seenRotation = n.seenRotation;
    const bool seen = n.seenValid;
    SeePose(*b, true);
    if (seen && n.seenPosition == seenPosition && n.seenRotation == seenRotation) continue;
    // Written by code: a teleport, kinematic or not (RigidBody::MovePosition glides).
    const btTransform pose = ToBt(n.seenPosition, n.seenRotation) * n.principal;
    n.kinematicRemaining = 0.0f;
    n.body->setWorldTransform(pose);
    n.body->setInterpolationWorldTransform(pose);
    n.body->updateInertiaTensor();
    if (n.fellOut) {
      n.fellOut = false;
      n.body->forceActivationState(ACTIVE_TAG);
    }
    n.body->activate(true);
  }
}

void Physics::SortBodiesByDepth() {
  if (!_depthOrderDirty) return;
  const auto depthOf = [this](BodyHandle h) {
    const RigidBody* b = _world->bodies.Get(h);
    return b ? b->_native->depth : 0;
  };
  InsertionSort(_bodiesByDepth.begin(), _bodiesByDepth.end(),
                [&](BodyHandle a, BodyHandle b) { return depthOf(a) < depthOf(b); });
  _depthOrderDirty = false;
}

void Physics::InsertByDepth(BodyHandle h) {
  if (_depthOrderDirty) {
    _bodiesByDepth.push_back(h);
    return;
  }
  // After every body of its depth or less: the sorted order stays sorted without a pass over
  // all bodies. Its depth is the one it was last seen at; seeing another one sorts again.
  const int depth = _world->bodies.Get(h)->_native->depth;
  const auto at = std::partition_point(_bodiesByDepth.begin(), _bodiesByDepth.end(), [&](BodyHandle other) {
    const RigidBody* b = _world->bodies.Get(other);
    return (b ? b->_native->depth : 0) <= depth;
  });
  _bodiesByDepth.insert(at, h);
}

void Physics::WritePoses() {
  for (BodyHandle h : _bodiesByDepth) {
    RigidBody* b = _world->bodies.Get(h);
    BodyNative& n = *b->_native;
    if (!n.inWorld || b->isKinematic || !n.body->isActive()) continue;
    const btTransform pose = n.body->getWorldTransform() * n.principal.inverse();
    b->GetTransform().SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
  }
  // Read back after all writes: a parent's write moves its children's world poses. Only the
  // bodies written and those below another body can have moved.
  for (BodyHandle h : _bodiesByDepth) {
    RigidBody* b = _world->bodies.Get(h);
    BodyNative& n = *b->_native;
    if (!n.inWorld || b->isKinematic) continue;
    if (n.body->isActive() || n.nested) SeePose(*b, false);
  }
}

}  // namespace airlift
