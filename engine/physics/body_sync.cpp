// Keeping the bodies' Bullet objects in step with the components, and their poses back.

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/insertion_sort.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/mass_properties.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace airlift {
namespace {

int DepthOf(const SceneObject& o) {
  int depth = 0;
  for (const SceneObject* p = o.Parent(); p; p = p->Parent()) ++depth;
  return depth;
}

}  // namespace

void Physics::RebuildBody(RigidBody& b) {
  BodyNative& n = *b._native;
  btRigidBody& rb = *n.body;
  if (n.inWorld) {
    _world->world.removeRigidBody(&rb);
    n.inWorld = false;
  }
  while (n.compound.getNumChildShapes() > 0) n.compound.removeChildShapeByIndex(n.compound.getNumChildShapes() - 1);
  n.children.clear();
  for (Collider* c : _colliders) {
    if (c->_native->body == &b && !c->_native->built.trigger && c->_native->attached) {
      c->_native->childIndex = static_cast<int>(n.children.size());
      n.children.push_back(c);
    }
  }

  const float mass = std::max(b.mass, 1e-6f);
  const MassProperties props = ComputeMassProperties(mass, n.children);
  const btVector3 diagonal = props.inertia;
  n.principal = props.principal;
  const btTransform toPrincipal = n.principal.inverse();
  for (Collider* c : n.children) {
    const ColliderNative& cn = *c->_native;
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
      shape = n.children.front()->_native->shape.get();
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
  const Transform& t = b.GetTransform();
  n.seenPosition = t.Position();
  n.seenRotation = t.Rotation();
  n.seenValid = true;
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
}

void Physics::SyncBodies() {
  for (RigidBody* b : _bodies) {
    BodyNative& n = *b->_native;
    if (b->mass != n.builtMass || b->isKinematic != n.builtKinematic || b->Owner().layer != n.builtLayer) n.dirty = true;
    if (n.dirty) {
      RebuildBody(*b);
      continue;
    }
    const Transform& t = b->GetTransform();
    const glm::vec3 p = t.Position();
    const glm::quat q = t.Rotation();
    if (n.seenValid && p == n.seenPosition && q == n.seenRotation) continue;
    n.seenPosition = p;
    n.seenRotation = q;
    n.seenValid = true;
    // Written by code: a teleport, kinematic or not (RigidBody::MovePosition glides).
    const btTransform pose = ToBt(p, q) * n.principal;
    n.kinematicRemaining = 0.0f;
    n.body->setWorldTransform(pose);
    n.body->setInterpolationWorldTransform(pose);
    n.body->updateInertiaTensor();
    n.body->activate(true);
  }
}

void Physics::SortBodiesByDepth() {
  bool changed = _depthOrderDirty;
  for (RigidBody* b : _bodiesByDepth) {
    const int depth = DepthOf(b->Owner());
    if (depth != b->_native->depth) {
      b->_native->depth = depth;
      changed = true;
    }
  }
  if (!changed) return;
  InsertionSort(_bodiesByDepth.begin(), _bodiesByDepth.end(),
                [](const RigidBody* a, const RigidBody* b) { return a->_native->depth < b->_native->depth; });
  _depthOrderDirty = false;
}

void Physics::WritePoses() {
  for (RigidBody* b : _bodiesByDepth) {
    BodyNative& n = *b->_native;
    if (!n.inWorld || b->isKinematic || !n.body->isActive()) continue;
    const btTransform pose = n.body->getWorldTransform() * n.principal.inverse();
    b->GetTransform().SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
  }
  // Read back after all writes: a parent's write moves its children's world poses.
  for (RigidBody* b : _bodiesByDepth) {
    BodyNative& n = *b->_native;
    if (!n.inWorld || b->isKinematic) continue;
    const Transform& t = b->GetTransform();
    n.seenPosition = t.Position();
    n.seenRotation = t.Rotation();
  }
}

}  // namespace airlift
