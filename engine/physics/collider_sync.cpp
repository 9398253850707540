// Keeping the colliders' Bullet shapes and objects in step with the components.

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/transform.h"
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


// The live body a collider on `o` moves with: the nearest one on `o` or above it.
RigidBody* BodyAbove(const SceneObject& o) {
  for (const SceneObject* s = &o; s; s = s->Parent()) {
    for (const auto& c : s->Components()) {
      auto* body = dynamic_cast<RigidBody*>(c.get());
      if (body && body->IsLive() && PhysicsAccess::Native(*body).body) return body;
    }
  }
  return nullptr;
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
  }
  n.inWorld = false;
  n.object.reset();
  if (n.body && n.childIndex >= 0) {
    n.body->_native->dirty = true;
    n.body->_native->body->activate(true);
  }
  n.body = nullptr;
  n.childIndex = -1;
  n.attached = false;
}

void Physics::AttachCollider(Collider& c, RigidBody* body) {
  ColliderNative& n = *c._native;
  n.body = body;
  n.attached = true;
  if (body && !n.built.trigger) {
    // A child of the body's compound, added when the body is rebuilt.
    body->_native->dirty = true;
    return;
  }
  n.object = std::make_unique<btCollisionObject>();
  n.object->setCollisionShape(n.shape.get());
  n.object->setUserPointer(&c);
  n.object->setUserIndex(static_cast<int>(NativeKind::Collider));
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
}

void Physics::SyncColliders() {
  for (Collider* c : _colliders) {
    ColliderNative& n = *c->_native;
    const Transform& t = c->GetTransform();
    RigidBody* body = BodyAbove(c->Owner());
    const Collider::Dimensions d = c->ScaledDimensions(t.LossyScale());
    ColliderKey key;
    key.shape = static_cast<int>(c->Shape());
    key.halfExtents = d.halfExtents;
    key.radius = d.radius;
    key.halfHeight = d.halfHeight;
    key.trigger = c->isTrigger;
    key.layer = c->Owner().layer;
    if (body && !c->isTrigger) {
      // Pose in the body's frame from the local transforms between them, so that it does not
      // pick up rounding as the body moves.
      glm::mat4 m(1.0f);
      glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
      const SceneObject* chain[64];
      int count = 0;
      for (const SceneObject* o = &c->Owner(); o && o != &body->Owner() && count < 64; o = o->Parent()) chain[count++] = o;
      for (int i = count - 1; i >= 0; --i) {
        m = m * LocalMatrix(chain[i]->GetTransform());
        q = q * chain[i]->GetTransform().LocalRotation();
      }
      key.position = body->GetTransform().LossyScale() * glm::vec3(m * glm::vec4(c->center, 1.0f));
      key.rotation = glm::normalize(q * c->ShapeRotation());
    }
    if (n.attached && body == n.body && key == n.built) {
      if (n.object) {
        // Static colliders and triggers follow their Transform.
        const ColliderGeometry g = c->Geometry();
        const btTransform pose = ToBt(g.center, g.rotation);
        if (!(pose == n.object->getWorldTransform())) n.object->setWorldTransform(pose);
      }
      continue;
    }
    DetachCollider(*c);
    const bool reshape = !n.shape || key.shape != n.built.shape || key.halfExtents != n.built.halfExtents ||
                         key.radius != n.built.radius || key.halfHeight != n.built.halfHeight;
    n.built = key;
    if (reshape) {
      n.shape = MakeShape(key);
      n.shape->setUserPointer(c);
    }
    AttachCollider(*c, body);
  }
}

}  // namespace airlift
