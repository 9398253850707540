// Keeping the colliders' Bullet shapes and objects in step with the components. A collider
// whose object chain, fields and body are as last built costs a few comparisons; only a
// change rebuilds anything, and a child moving inside its body is moved in place.

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/transform.h"
#include "engine/physics/chain_snapshot.h"
#include "engine/physics/collider.h"
#include "engine/physics/collider_shape.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace airlift {
namespace {

glm::mat4 LocalMatrix(const Transform& t) {
  return glm::translate(glm::mat4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
         glm::scale(glm::mat4(1.0f), t.LocalScale());
}

// The live body a collider on `o` moves with: the nearest one on `o` or above it, and how
// many objects lie below it on the way (0 when it is on `o`).
RigidBody* BodyAbove(const SceneObject& o, size_t& below) {
  below = 0;
  for (const SceneObject* s = &o; s; s = s->Parent(), ++below) {
    for (const auto& c : s->Components()) {
      auto* body = dynamic_cast<RigidBody*>(c.get());
      if (body && body->IsLive() && PhysicsAccess::Native(*body).body) return body;
    }
  }
  return nullptr;
}

SurfaceKey SurfaceOf(const Collider& c) {
  SurfaceKey s;
  if (const PhysicsMaterial* m = c.material.get()) {
    s.friction = m->friction;
    s.bounciness = m->bounciness;
    s.frictionCombine = m->frictionCombine;
    s.bounceCombine = m->bounceCombine;
  }
  return s;
}

}  // namespace

void Physics::DetachCollider(Collider& c) {
  ColliderNative& n = *c._native;
  if (n.object && n.inWorld) {
    // Bodies asleep on it would otherwise float where it was.
    btDispatcher& d = _world->dispatcher;
    for (int i = 0; i < d.getNumManifolds(); ++i) {
      btPersistentManifold* m = d.getManifoldByIndexInternal(i);
      if (m->getBody0() == n.object.get()) const_cast<btCollisionObject*>(m->getBody1())->activate(true);
      if (m->getBody1() == n.object.get()) const_cast<btCollisionObject*>(m->getBody0())->activate(true);
    }
    _world->world.removeCollisionObject(n.object.get());
    _fallOutDirty = true;
  }
  n.inWorld = false;
  n.object.reset();
  if (RigidBody* body = _world->bodies.Get(n.body)) {
    BodyNative& bn = *body->_native;
    std::erase(bn.members, n.handle);
    // Its shape may be freed before the body is rebuilt: the body leaves the world (and its
    // compound) now, so that no query or step meets the shape meanwhile.
    if (n.childIndex >= 0) ClearCompound(*body);
  }
  n.body = {};
  n.childIndex = -1;
  n.attached = false;
}

void Physics::AttachCollider(Collider& c, RigidBody* body) {
  ColliderNative& n = *c._native;
  n.body = body ? body->_native->handle : BodyHandle{};
  n.attached = true;
  n.layer = n.built.layer;
  if (body) body->_native->members.push_back(n.handle);
  if (body && !n.built.trigger) {
    // A child of the body's compound, added when the body is rebuilt.
    body->_native->dirty = true;
    return;
  }
  n.object = std::make_unique<btCollisionObject>();
  n.object->setCollisionShape(n.shape.get());
  Tag(*n.object, NativeKind::Collider, n.handle);
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (n.built.trigger) {
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT;
    n.object->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
  }
  n.object->setCollisionFlags(flags);
  const ColliderGeometry g = c.Geometry();
  n.object->setWorldTransform(ToBt(g.center, g.rotation));
  _world->world.addCollisionObject(n.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  n.inWorld = true;
  _fallOutDirty = true;
}

// Existing contact points keep the friction and restitution they were made with: give the
// points on this collider the new surface.
void Physics::RefreshSurface(Collider& c) {
  ColliderNative& n = *c._native;
  const btCollisionObject* own = n.object ? n.object.get() : nullptr;
  if (!own) {
    if (RigidBody* body = _world->bodies.Get(n.body)) own = body->_native->body.get();
  }
  if (!own) return;
  btDispatcher& d = _world->dispatcher;
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    if (m->getBody0() != own && m->getBody1() != own) continue;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      btManifoldPoint& pt = m->getContactPoint(p);
      const Collider* c0 = _world->ColliderOf(m->getBody0(), pt.m_index0);
      const Collider* c1 = _world->ColliderOf(m->getBody1(), pt.m_index1);
      if (c0 != &c && c1 != &c) continue;
      const SurfaceKey none;
      const SurfaceKey& s0 = c0 ? c0->_native->surface : none;
      const SurfaceKey& s1 = c1 ? c1->_native->surface : none;
      pt.m_combinedFriction = PhysicsMaterial::Combine(s0.friction, s0.frictionCombine, s1.friction, s1.frictionCombine);
      pt.m_combinedRestitution =
          PhysicsMaterial::Combine(s0.bounciness, s0.bounceCombine, s1.bounciness, s1.bounceCombine);
    }
  }
}

void Physics::SyncCollider(Collider& c) {
  ColliderNative& n = *c._native;
  const SceneObject& owner = c.Owner();
  RigidBody* body = _world->bodies.Get(n.body);
  const bool solidChild = n.attached && body && !n.built.trigger;
  // Everything placing or sizing it is as last built unless a link of its chain changed (the
  // pose of links below its body, or all of them when it stands on its own), or its body
  // came or went.
  // A solid child whose body's own chain is unchanged only checks the links below the body.
  // The chain is looked at only when its Transform reported a change since the last sync.
  const bool bodyVouches = solidChild && body->_native->chainSame;
  const bool same = n.chainValid && !n.resolve && c.isTrigger == n.built.trigger && (!body || body->IsLive()) &&
                    (!_colliderMoves.Listed(n.handle.index) ||
                     (bodyVouches ? ChainMatchesUpTo(owner, n.chain, n.poseLinks, body->Owner())
                                  : ChainMatches(owner, n.chain, solidChild ? n.poseLinks : n.chain.size())));
  if (same && n.attached && c.center == n.seenCenter && c.ShapeRotation() == n.seenShapeRotation &&
      owner.layer == n.built.layer && static_cast<int>(c.Shape()) == n.built.shape) {
    // Placed as built: only its size and surface can have changed.
    const Collider::Dimensions d = c.ScaledDimensions(n.lossyScale);
    if (d.halfExtents == n.built.halfExtents && d.radius == n.built.radius && d.halfHeight == n.built.halfHeight) {
      const SurfaceKey surface = SurfaceOf(c);
      if (surface != n.surface) {
        n.surface = surface;
        RefreshSurface(c);
      }
      return;
    }
  }
  if (!same) {
    size_t below = 0;
    body = BodyAbove(owner, below);
    TakeChain(owner, n.chain);
    const bool child = body && !c.isTrigger;
    n.poseLinks = child ? below : n.chain.size();
    n.lossyScale = c.GetTransform().LossyScale();
    n.toBody = glm::mat4(1.0f);
    n.toBodyRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    n.bodyScale = glm::vec3(1.0f);
    if (child) {
      // Pose in the body's frame from the local transforms between them, so that it does not
      // pick up rounding as the body moves.
      for (size_t i = below; i-- > 0;) {
        const Transform& t = n.chain[i].object->GetTransform();
        n.toBody = n.toBody * LocalMatrix(t);
        n.toBodyRotation = n.toBodyRotation * t.LocalRotation();
      }
      n.bodyScale = body->GetTransform().LossyScale();
    }
    n.chainValid = true;
    n.resolve = false;
  }
  const Collider::Dimensions d = c.ScaledDimensions(n.lossyScale);
  ColliderKey key;
  key.shape = static_cast<int>(c.Shape());
  key.halfExtents = d.halfExtents;
  key.radius = d.radius;
  key.halfHeight = d.halfHeight;
  key.trigger = c.isTrigger;
  key.layer = owner.layer;
  if (body && !c.isTrigger) {
    key.position = n.bodyScale * glm::vec3(n.toBody * glm::vec4(c.center, 1.0f));
    key.rotation = glm::normalize(n.toBodyRotation * c.ShapeRotation());
  }

  const SurfaceKey surface = SurfaceOf(c);
  const bool surfaceChanged = surface != n.surface;
  n.surface = surface;
  const BodyHandle bodyHandle = body ? body->_native->handle : BodyHandle{};

  if (n.attached && bodyHandle == n.body && key == n.built) {
    if (n.object && !same) {
      // Static colliders and triggers follow their Transform.
      const ColliderGeometry g = c.Geometry();
      const btTransform pose = ToBt(g.center, g.rotation);
      if (!(pose == n.object->getWorldTransform())) {
        n.object->setWorldTransform(pose);
        _fallOutDirty = _fallOutDirty || !n.built.trigger;
      }
    }
    if (n.object && same && (c.center != n.seenCenter || c.ShapeRotation() != n.seenShapeRotation)) {
      const ColliderGeometry g = c.Geometry();
      n.object->setWorldTransform(ToBt(g.center, g.rotation));
      _fallOutDirty = _fallOutDirty || !n.built.trigger;
    }
    n.seenCenter = c.center;
    n.seenShapeRotation = c.ShapeRotation();
    if (surfaceChanged) RefreshSurface(c);
    return;
  }
  n.seenCenter = c.center;
  n.seenShapeRotation = c.ShapeRotation();

  ColliderKey moved = n.built;
  moved.position = key.position;
  moved.rotation = key.rotation;
  BodyNative* bn = body ? body->_native.get() : nullptr;
  if (n.attached && bodyHandle == n.body && moved == key && n.childIndex >= 0 && bn && bn->inWorld && !bn->direct &&
      !bn->dirty) {
    // A child moving inside its body (a turning rotor, a limb): moved in the compound, so the
    // body keeps its contacts. Its mass frame stays as built until the shapes change.
    n.built = key;
    bn->compound.updateChildTransform(n.childIndex, bn->principal.inverse() * ToBt(key.position, key.rotation));
    bn->body->activate(true);
    if (surfaceChanged) RefreshSurface(c);
    return;
  }

  DetachCollider(c);
  const bool reshape = !n.shape || key.shape != n.built.shape || key.halfExtents != n.built.halfExtents ||
                       key.radius != n.built.radius || key.halfHeight != n.built.halfHeight;
  n.built = key;
  if (reshape) {
    n.shape = MakeShape(key);
    n.shape->setUserPointer(&n);
  }
  // Detaching dropped its contacts: new ones take the surface as it is.
  AttachCollider(c, body);
}

void Physics::SyncColliders() {
  const auto& colliders = _world->colliders.Items();
  for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
}

}  // namespace airlift
