#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/insertion_sort.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/contact_tracker.h"
#include "engine/physics/joint.h"
#include "engine/physics/native.h"
#include "engine/physics/rigid_body.h"

namespace airlift {
namespace {

// A manifold point this close counts as touching (m); Bullet keeps points a little before
// contact so that the solver sees them coming.
constexpr float kTouchDistance = 0.01f;
// Bullet's default margin; thinner shapes get a proportionally thinner one.
constexpr float kShapeMargin = 0.04f;
// Below these speeds for two seconds a body goes to sleep (m/s, rad/s).
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

NativeKind KindOf(const btCollisionObject* o) { return static_cast<NativeKind>(o->getUserIndex()); }

// The collider a contact or ray hit on `o` belongs to; `child` is the compound child index.
Collider* ColliderOf(const btCollisionObject* o, int child) {
  switch (KindOf(o)) {
    case NativeKind::Collider: return static_cast<Collider*>(o->getUserPointer());
    case NativeKind::Body: {
      const auto& children = PhysicsAccess::Native(*static_cast<RigidBody*>(o->getUserPointer())).children;
      if (children.empty()) return nullptr;
      if (child >= 0 && static_cast<size_t>(child) < children.size()) return children[static_cast<size_t>(child)];
      return children.front();
    }
    case NativeKind::None: break;
  }
  return nullptr;
}

struct Side {
  RigidBody* body = nullptr;
  bool dynamic = false;
  bool trigger = false;
  int layer = 0;
};

bool ContactMaterial(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                     const btCollisionObjectWrapper* w1, int, int) {
  const auto* c0 = static_cast<const Collider*>(w0->getCollisionShape()->getUserPointer());
  const auto* c1 = static_cast<const Collider*>(w1->getCollisionShape()->getUserPointer());
  const PhysicsMaterial* m0 = c0 ? c0->material.get() : nullptr;
  const PhysicsMaterial* m1 = c1 ? c1->material.get() : nullptr;
  cp.m_combinedFriction = PhysicsMaterial::CombinedFriction(m0, m1);
  cp.m_combinedRestitution = PhysicsMaterial::CombinedBounciness(m0, m1);
  return true;
}

glm::mat4 LocalMatrix(const Transform& t) {
  return glm::translate(glm::mat4(1.0f), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
         glm::scale(glm::mat4(1.0f), t.LocalScale());
}

int DepthOf(const SceneObject& o) {
  int depth = 0;
  for (const SceneObject* p = o.Parent(); p; p = p->Parent()) ++depth;
  return depth;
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

std::unique_ptr<btCollisionShape> MakeShape(const ColliderKey& key) {
  std::unique_ptr<btCollisionShape> shape;
  switch (static_cast<ColliderShape>(key.shape)) {
    case ColliderShape::Box: {
      const glm::vec3 h = glm::max(key.halfExtents, glm::vec3(1e-4f));
      auto box = std::make_unique<btBoxShape>(ToBt(h));
      box->setMargin(std::min(kShapeMargin, 0.2f * std::min({h.x, h.y, h.z})));
      shape = std::move(box);
      break;
    }
    case ColliderShape::Sphere: shape = std::make_unique<btSphereShape>(std::max(key.radius, 1e-4f)); break;
    case ColliderShape::Capsule:
      shape = std::make_unique<btCapsuleShape>(std::max(key.radius, 1e-4f), 2.0f * key.halfHeight);
      break;
  }
  return shape;
}

float Volume(const ColliderKey& key) {
  constexpr float kPi = 3.14159265358979f;
  switch (static_cast<ColliderShape>(key.shape)) {
    case ColliderShape::Box: return 8.0f * key.halfExtents.x * key.halfExtents.y * key.halfExtents.z;
    case ColliderShape::Sphere: return 4.0f / 3.0f * kPi * key.radius * key.radius * key.radius;
    case ColliderShape::Capsule:
      return kPi * key.radius * key.radius * (2.0f * key.halfHeight + 4.0f / 3.0f * key.radius);
  }
  return 0.0f;
}

btTransform Blend(const btTransform& from, const btTransform& to, float alpha) {
  btTransform out;
  out.setOrigin(from.getOrigin().lerp(to.getOrigin(), alpha));
  out.setRotation(from.getRotation().slerp(to.getRotation(), alpha));
  return out;
}

}  // namespace

// Broad-phase filter: layers, triggers, and which kinds of objects meet at all.
struct PairFilter final : btOverlapFilterCallback {
  const PhysicsSettings* settings = nullptr;

  static Side Describe(const btCollisionObject* o) {
    Side s;
    if (KindOf(o) == NativeKind::Body) {
      auto* body = static_cast<RigidBody*>(o->getUserPointer());
      s.body = body;
      s.dynamic = !PhysicsAccess::Native(*body).builtKinematic;
      s.layer = PhysicsAccess::Native(*body).builtLayer;
    } else if (KindOf(o) == NativeKind::Collider) {
      auto* c = static_cast<Collider*>(o->getUserPointer());
      s.body = PhysicsAccess::Native(*c).body;
      s.dynamic = s.body && !PhysicsAccess::Native(*s.body).builtKinematic;
      s.trigger = PhysicsAccess::Native(*c).built.trigger;
      s.layer = PhysicsAccess::Native(*c).built.layer;
    }
    return s;
  }

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Side a = Describe(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Side b = Describe(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (a.body && a.body == b.body) return false;
    if (!settings->Collides(a.layer, b.layer)) return false;
    // Triggers need a body on one side; solid pairs a dynamic body.
    if (a.trigger || b.trigger) return a.body || b.body;
    return a.dynamic || b.dynamic;
  }
};

struct Physics::World {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  PairFilter filter;
  std::vector<const btCollisionObject*> found;  // query scratch
};

Physics::Physics(Scene& scene) : _scene(scene), _world(std::make_unique<World>()), _contacts(std::make_unique<ContactTracker>()) {
  if (const auto* settings = scene.GetEngine().FindService<PhysicsSettings>()) _settings = *settings;
  // Bullet calls this for every contact point it makes; it is stateless, so one process-wide
  // hook serves every world.
  gContactAddedCallback = &ContactMaterial;
  btDiscreteDynamicsWorld& w = _world->world;
  // Gravity, forces and drag are integrated by Integrate(), so Bullet's own gravity is off.
  w.setGravity(btVector3(0, 0, 0));
  w.getDispatchInfo().m_deterministicOverlappingPairs = true;
  w.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  _world->filter.settings = &_settings;
  w.getPairCache()->setOverlapFilterCallback(&_world->filter);
}

Physics::~Physics() {
  // Components outlive nothing here: the scene destroys its objects before its services, and
  // each unregisters. Whatever is left (objects outside the scene) is detached now.
  while (!_joints.empty()) Unregister(*_joints.back());
  while (!_colliders.empty()) Unregister(*_colliders.back());
  while (!_bodies.empty()) Unregister(*_bodies.back());
}

void Physics::SetSettings(const PhysicsSettings& settings) {
  _settings = settings;
  // Pairs were filtered with the old matrix: re-add everything so they are filtered again.
  btDiscreteDynamicsWorld& w = _world->world;
  for (int i = 0; i < w.getNumCollisionObjects(); ++i) {
    btCollisionObject* o = w.getCollisionObjectArray()[i];
    w.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &_world->dispatcher);
  }
}

// --- Registration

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

// --- Keeping the world in step with the components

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

  // Mass spread over the colliders by volume; centre of mass and inertia tensor summed with the
  // parallel axis theorem, in the object's frame.
  const float mass = std::max(b.mass, 1e-6f);
  float totalVolume = 0.0f;
  for (Collider* c : n.children) totalVolume += Volume(c->_native->built);
  glm::vec3 com(0.0f);
  std::vector<float> shares(n.children.size());
  for (size_t i = 0; i < n.children.size(); ++i) {
    const ColliderKey& k = n.children[i]->_native->built;
    shares[i] = totalVolume > 0.0f ? mass * Volume(k) / totalVolume : mass / static_cast<float>(n.children.size());
    com += shares[i] * k.position;
  }
  if (!n.children.empty()) com /= mass;
  glm::mat3 inertia(0.0f);
  for (size_t i = 0; i < n.children.size(); ++i) {
    const ColliderNative& cn = *n.children[i]->_native;
    btVector3 local;
    cn.shape->calculateLocalInertia(shares[i], local);
    const glm::mat3 r = glm::mat3_cast(cn.built.rotation);
    const glm::mat3 own = r * glm::mat3(glm::vec3(local.x(), 0, 0), glm::vec3(0, local.y(), 0), glm::vec3(0, 0, local.z())) *
                          glm::transpose(r);
    const glm::vec3 d = cn.built.position - com;
    inertia += own + shares[i] * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
  }
  btVector3 diagonal(mass / 6.0f, mass / 6.0f, mass / 6.0f);  // a unit cube, for a body without colliders
  btMatrix3x3 axes = btMatrix3x3::getIdentity();
  if (!n.children.empty()) {
    const float offDiagonal = std::abs(inertia[0][1]) + std::abs(inertia[0][2]) + std::abs(inertia[1][2]);
    const float trace = inertia[0][0] + inertia[1][1] + inertia[2][2];
    if (offDiagonal > 1e-6f * trace) {
      btMatrix3x3 tensor(inertia[0][0], inertia[1][0], inertia[2][0], inertia[0][1], inertia[1][1], inertia[2][1],
                         inertia[0][2], inertia[1][2], inertia[2][2]);
      tensor.diagonalize(axes, btScalar(1e-5), 20);
      diagonal = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
    } else {
      diagonal = btVector3(inertia[0][0], inertia[1][1], inertia[2][2]);
    }
  }
  n.principal = btTransform(axes, ToBt(com));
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
  const float fixedStep = _scene.GetEngine().GetTime().FixedDeltaTime();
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
    const btTransform pose = ToBt(p, q) * n.principal;
    if (b->isKinematic) {
      n.kinematicTarget = pose;
      n.kinematicRemaining = fixedStep;
    } else {
      n.body->setWorldTransform(pose);
      n.body->setInterpolationWorldTransform(pose);
      n.body->updateInertiaTensor();
      n.body->activate(true);
    }
  }
}

void Physics::DestroyConstraint(Joint& j) {
  JointNative& n = *j._native;
  if (n.constraint) {
    _world->world.removeConstraint(n.constraint.get());
    n.constraint.reset();
  }
  if (n.builtBody && n.builtBody->_native->body) n.builtBody->_native->body->activate(true);
  if (n.builtConnected && n.builtConnected->_native->body) n.builtConnected->_native->body->activate(true);
  n.builtBody = nullptr;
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

  if (!n.connectionKnown || connected != n.builtConnected || j.autoConfigureConnectedAnchor != n.builtAutoConfigure) {
    if (connected) {
      const Transform& ct = connected->GetTransform();
      n.connectedRotation = glm::normalize(glm::inverse(ct.Rotation()) * frameRot);
      if (j.autoConfigureConnectedAnchor) j.connectedAnchor = ct.InverseTransformPoint(anchorWorld);
    } else {
      n.connectedRotation = frameRot;
      if (j.autoConfigureConnectedAnchor) j.connectedAnchor = anchorWorld;
    }
    n.connectionKnown = true;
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
  n.builtBody = own;
  n.builtConnected = connected;
  n.builtGeneration = own->_native->generation;
  n.builtConnectedGeneration = connected ? connected->_native->generation : 0;
  n.builtAnchor = j.anchor;
  n.builtConnectedAnchor = j.connectedAnchor;
  n.builtAutoConfigure = j.autoConfigureConnectedAnchor;
  n.builtCollision = j.enableCollision;
}

void Physics::SyncJoints() {
  for (Joint* j : _joints) {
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
    const bool same = n.constraint && n.builtBody == own && n.builtConnected == connected &&
                      n.builtGeneration == own->_native->generation &&
                      n.builtConnectedGeneration == (connected ? connected->_native->generation : 0) &&
                      n.builtAnchor == j->anchor && n.builtConnectedAnchor == j->connectedAnchor &&
                      n.builtAutoConfigure == j->autoConfigureConnectedAnchor &&
                      n.builtCollision == j->enableCollision && n.builtSpec == j->Layout();
    if (!same) RebuildJoint(*j);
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

void Physics::Sync() {
  SyncColliders();
  SyncBodies();
  SyncJoints();
  SortBodiesByDepth();
}

// --- Stepping

void Physics::Integrate(float dt) {
  const glm::vec3 g = _settings.gravity;
  for (RigidBody* b : _bodies) {
    BodyNative& n = *b->_native;
    btRigidBody& rb = *n.body;
    if (!n.inWorld) continue;
    if (b->isKinematic) {
      if (n.kinematicRemaining > 0.0f) {
        const float alpha = std::min(1.0f, dt / n.kinematicRemaining);
        rb.setWorldTransform(alpha >= 1.0f ? n.kinematicTarget : Blend(rb.getWorldTransform(), n.kinematicTarget, alpha));
        n.kinematicRemaining -= dt;
      }
      n.velocityBeforeStep = ToGlm(rb.getLinearVelocity());
      continue;
    }
    const bool pushed = n.force != glm::vec3(0.0f) || n.torque != glm::vec3(0.0f);
    if (pushed) rb.activate(true);
    if (!rb.isActive()) {
      n.velocityBeforeStep = glm::vec3(0.0f);
      continue;
    }
    const float invMass = rb.getInvMass();
    glm::vec3 v = ToGlm(rb.getLinearVelocity());
    v += ((b->useGravity ? g : glm::vec3(0.0f)) + n.force * invMass) * dt;
    v *= std::max(0.0f, 1.0f - b->drag * dt);
    glm::vec3 w = ToGlm(rb.getAngularVelocity());
    w += ToGlm(rb.getInvInertiaTensorWorld() * ToBt(n.torque)) * dt;
    w *= std::max(0.0f, 1.0f - b->angularDrag * dt);
    rb.setLinearVelocity(ToBt(v));
    rb.setAngularVelocity(ToBt(w));
    n.velocityBeforeStep = v;
  }
}

void Physics::RecordContacts() {
  btDispatcher& d = _world->dispatcher;
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    for (int p = 0; p < count; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      if (pt.getDistance() > kTouchDistance) continue;
      Collider* c0 = ColliderOf(m->getBody0(), pt.m_index0);
      Collider* c1 = ColliderOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool trigger = c0->_native->built.trigger || c1->_native->built.trigger;
      ContactTracker::Record& r = _contacts->Add(*c0, *c1, trigger);
      const bool swapped = _contacts->LastAddSwapped();
      // Bullet: normalWorldOnB points from body 1 towards body 0.
      const glm::vec3 normal = ToGlm(pt.m_normalWorldOnB);
      const glm::vec3 impulse0 = normal * pt.m_appliedImpulse + ToGlm(pt.m_lateralFrictionDir1) * pt.m_appliedImpulseLateral1 +
                                 ToGlm(pt.m_lateralFrictionDir2) * pt.m_appliedImpulseLateral2;
      ContactPoint cp;
      cp.separation = pt.getDistance();
      cp.point = 0.5f * (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB()));
      cp.normal = swapped ? -normal : normal;
      r.points[0] = cp;
      r.count = 1;
      r.impulseOnA = swapped ? -impulse0 : impulse0;
      RigidBody* ba = r.a->_native->body;
      RigidBody* bb = r.b->_native->body;
      r.relativeVelocity = (bb ? bb->_native->velocityBeforeStep : glm::vec3(0.0f)) -
                           (ba ? ba->_native->velocityBeforeStep : glm::vec3(0.0f));
    }
  }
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

void Physics::Simulate(float dt) {
  if (!(dt > 0.0f)) return;
  Sync();
  for (Joint* j : _joints) {
    if (j->_native->constraint && std::isfinite(j->breakForce)) {
      j->_native->constraint->setBreakingImpulseThreshold(std::max(0.0f, j->breakForce) * dt);
    }
  }
  Integrate(dt);
  // maxSubSteps 0: exactly one internal step of dt.
  _world->world.stepSimulation(dt, 0, dt);
  RecordContacts();
  WritePoses();
  for (Joint* j : _joints) {
    if (j->_native->constraint && !j->_native->constraint->isEnabled()) {
      j->_broken = true;
      DestroyConstraint(*j);
      Destroy(static_cast<Component*>(j));
    }
  }
  // Keep the broad phase current for queries made before the next step.
  _world->world.updateAabbs();
  ++_stepCount;
  _simulatedThisFixedStep = true;
}

void Physics::FinishFixedStep() {
  for (RigidBody* b : _bodies) {
    b->_native->force = glm::vec3(0.0f);
    b->_native->torque = glm::vec3(0.0f);
  }
  const bool stepped = _simulatedThisFixedStep;
  _simulatedThisFixedStep = false;
  _contacts->Dispatch(stepped);
}

// --- Queries

namespace {

bool Accepts(const Collider* c, uint32_t layerMask, bool triggers) {
  if (!c || !c->IsLive()) return false;
  if (!triggers && c->isTrigger) return false;
  const int layer = c->Owner().layer;
  return layer < 0 || layer >= 32 || ((layerMask >> layer) & 1u);
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
  uint32_t mask = 0;
  bool triggers = true;
  Collider* collider = nullptr;
  btVector3 normal;

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = ColliderOf(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    if (!Accepts(c, mask, triggers)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    collider = c;
    return r.m_hitFraction;
  }
};

struct AabbCallback final : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*>* found = nullptr;
  bool process(const btBroadphaseProxy* proxy) override {
    found->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

bool Overlaps(const glm::vec3& lo0, const glm::vec3& hi0, const glm::vec3& lo1, const glm::vec3& hi1) {
  return lo0.x <= hi1.x && lo1.x <= hi0.x && lo0.y <= hi1.y && lo1.y <= hi0.y && lo0.z <= hi1.z && lo1.z <= hi0.z;
}

void SortById(std::vector<Collider*>& out);

}  // namespace

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask, bool hitTriggers) {
  const float length = glm::length(direction);
  if (!(length > 0.0f) || !(maxDistance > 0.0f)) return false;
  Sync();
  const glm::vec3 dir = direction / length;
  const float reach = std::isfinite(maxDistance) ? maxDistance : 1e6f;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  RayCallback cb;
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  _world->world.rayTest(from, to, cb);
  if (!cb.collider) return false;
  hit.collider = cb.collider;
  hit.rigidbody = cb.collider->AttachedRigidBody();
  hit.distance = cb.m_closestHitFraction * reach;
  hit.point = origin + dir * hit.distance;
  hit.normal = glm::normalize(ToGlm(cb.normal));
  return true;
}

void Physics::QueryAabb(const glm::vec3& lower, const glm::vec3& upper, std::vector<Collider*>& out,
                        uint32_t layerMask, bool includeTriggers) {
  out.clear();
  auto& found = _world->found;
  found.clear();
  AabbCallback cb;
  cb.found = &found;
  _world->broadphase.aabbTest(ToBt(lower), ToBt(upper), cb);
  for (const btCollisionObject* o : found) {
    if (KindOf(o) == NativeKind::Collider) {
      auto* c = static_cast<Collider*>(o->getUserPointer());
      if (Accepts(c, layerMask, includeTriggers)) out.push_back(c);
      continue;
    }
    if (KindOf(o) != NativeKind::Body) continue;
    const auto* body = static_cast<const RigidBody*>(o->getUserPointer());
    const auto& compound = body->_native->compound;
    for (size_t i = 0; i < body->_native->children.size(); ++i) {
      Collider* c = body->_native->children[i];
      if (!Accepts(c, layerMask, includeTriggers)) continue;
      btVector3 lo, hi;
      compound.getChildShape(static_cast<int>(i))
          ->getAabb(o->getWorldTransform() * compound.getChildTransform(static_cast<int>(i)), lo, hi);
      if (Overlaps(ToGlm(lo), ToGlm(hi), lower, upper)) out.push_back(c);
    }
  }
  SortById(out);
}

void Physics::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                            bool includeTriggers) {
  out.clear();
  Sync();
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  struct Callback final : btCollisionWorld::ContactResultCallback {
    std::vector<Collider*>* out = nullptr;
    uint32_t mask = 0;
    bool triggers = true;
    const btCollisionObject* probe = nullptr;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      if (cp.getDistance() > 0.0f) return 0;
      const bool probeFirst = w0->getCollisionObject() == probe;
      Collider* c = probeFirst ? ColliderOf(w1->getCollisionObject(), index1) : ColliderOf(w0->getCollisionObject(), index0);
      if (Accepts(c, mask, triggers) && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
      return 0;
    }
  } cb;
  cb.out = &out;
  cb.mask = layerMask;
  cb.triggers = includeTriggers;
  cb.probe = &probe;
  _world->world.contactTest(&probe, cb);
  SortById(out);
}

namespace {
void SortById(std::vector<Collider*>& out) {
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
}
}  // namespace

}  // namespace airlift
