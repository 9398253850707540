/*
 * Connects the physics components to Bullet's world: which pairs may collide, what surface a
 * contact has, and which component a Bullet object stands for. Objects carry a kind and a handle,
 * and lookups go through the world's tables, so a removed component reads as null. The pair filter
 * acts before contacts exist, the material hook as points are made, and the easing of entry
 * overlaps once detection has finished. The World constructor installs these hooks and makes the
 * solver's order repeatable.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/physics/physics_material.h"

namespace airlift {
namespace {

// What the pair filter needs to know of one object. The initial values, which also stand for an
// object whose handle finds nothing, describe a solid, immovable thing on layer 0 without a body.
struct Side {
  const RigidBody* body = nullptr;
  bool dynamic = false;
  bool trigger = false;
  int layer = 0;
};

Side Describe(const Physics::World& w, const btCollisionObject* o) {
  Side s;
  if (KindOf(o) == NativeKind::Body) {
    const RigidBody* body = w.BodyOf(o);
    if (!body) return s;
    s.body = body;
    s.dynamic = !PhysicsAccess::Native(*body).builtKinematic;
    s.layer = PhysicsAccess::Native(*body).builtLayer;
  } else if (KindOf(o) == NativeKind::Collider) {
    const Collider* c = w.colliders.Get(HandleOf<Collider>(o));
    if (!c) return s;
    const ColliderNative& n = PhysicsAccess::Native(*c);
    // A collider with a Bullet object of its own can still belong to a body; it then counts as
    // dynamic when that body is not kinematic.
    s.body = w.bodies.Get(n.body);
    s.dynamic = s.body && !PhysicsAccess::Native(*s.body).builtKinematic;
    s.trigger = n.built.trigger;
    s.layer = n.layer;
  }
  return s;
}

// Bullet calls this for every contact point it makes, with the child shapes touching.
bool ContactMaterial(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                     const btCollisionObjectWrapper* w1, int, int) {
  // The surface comes from the shape, not the object, so children of one compound can differ. A
  // shape without a user pointer gets the default SurfaceKey.
  const auto* c0 = static_cast<const ColliderNative*>(w0->getCollisionShape()->getUserPointer());
  const auto* c1 = static_cast<const ColliderNative*>(w1->getCollisionShape()->getUserPointer());
  const SurfaceKey none;
  const SurfaceKey& s0 = c0 ? c0->surface : none;
  const SurfaceKey& s1 = c1 ? c1->surface : none;
  cp.m_combinedFriction = PhysicsMaterial::Combine(s0.friction, s0.frictionCombine, s1.friction, s1.frictionCombine);
  cp.m_combinedRestitution =
      PhysicsMaterial::Combine(s0.bounciness, s0.bounceCombine, s1.bounciness, s1.bounceCombine);
  return true;
}

}  // namespace

RigidBody* Physics::World::BodyOf(const btCollisionObject* o) const {
  return KindOf(o) == NativeKind::Body ? bodies.Get(HandleOf<RigidBody>(o)) : nullptr;
}

// For a body, child picks the collider: with three children, 1 gives the second, while -1 or 3
// falls back to the first. Null means no live collider was found.
Collider* Physics::World::ColliderOf(const btCollisionObject* o, int child) const {
  switch (KindOf(o)) {
    case NativeKind::Collider: return colliders.Get(HandleOf<Collider>(o));
    case NativeKind::Body: {
      const RigidBody* body = BodyOf(o);
      if (!body) return nullptr;
      const auto& children = PhysicsAccess::Native(*body).children;
      if (children.empty()) return nullptr;
      if (child >= 0 && static_cast<size_t>(child) < children.size()) {
        return colliders.Get(children[static_cast<size_t>(child)]);
      }
      return colliders.Get(children.front());
    }
    case NativeKind::None: break;
  }
  return nullptr;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const Side a = Describe(*world, static_cast<const btCollisionObject*>(p0->m_clientObject));
  const Side b = Describe(*world, static_cast<const btCollisionObject*>(p1->m_clientObject));
  // The null test matters: two colliders without a body would otherwise compare equal and be taken
  // for parts of one body.
  if (a.body && a.body == b.body) return false;
  if (!world->settings.Collides(a.layer, b.layer)) return false;
  // Triggers need a body on one side; solid pairs a dynamic body.
  if (a.trigger || b.trigger) return a.body || b.body;
  // Two solids that are both static or kinematic cannot be pushed by the solver, so no pair is
  // made.
  return a.dynamic || b.dynamic;
}

void DynamicsWorld::performDiscreteCollisionDetection() {
  // The base call has to come first, since it creates and refreshes the contact points that the
  // easing edits before the solver reads them.
  btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
  if (owner) EaseEntryOverlaps(*owner);
}

// Limits how fast overlapping bodies are pushed apart just after entering the world, by making
// deep contacts look shallower to the solver.
void EaseEntryOverlaps(Physics::World& w) {
  if (!(w.time < w.easeUntil)) return;
  const auto easing = [&w](const btCollisionObject* o) {
    const RigidBody* body = w.BodyOf(o);
    return body && PhysicsAccess::Native(*body).easeUntil > w.time;
  };
  // The solver corrects erp times the depth per step, as a velocity.
  const btScalar erp = std::max(w.world.getSolverInfo().m_erp, btScalar(1e-3));
  // Solves erp * depth / step = speed for the depth. At a speed of 1, a step of 0.02 and an erp of
  // 0.2 it is 0.1, so a contact 0.5 deep is treated as 0.1 deep. The floor on erp prevents a
  // division by zero.
  const btScalar depth = kEntrySeparationSpeed * w.stepLength / erp;
  for (int i = 0; i < w.dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
    if (m->getNumContacts() == 0 || !(easing(m->getBody0()) || easing(m->getBody1()))) continue;
    for (int p = 0; p < m->getNumContacts(); ++p) {
      btManifoldPoint& pt = m->getContactPoint(p);
      // Negative distances are penetration. Shallower contacts and gaps keep their value.
      if (pt.m_distance1 < -depth) pt.m_distance1 = -depth;
    }
  }
}

Physics::World::World(const PhysicsSettings& physicsSettings) : settings(physicsSettings) {
  // Stateless (the surfaces are read from the shapes), so one process-wide hook serves every world.
  gContactAddedCallback = &ContactMaterial;
  // Gravity, forces and drag are integrated by IntegrateBodies(), so Bullet's own gravity is off.
  world.setGravity(btVector3(0, 0, 0));
  // Sorted pairs and, below, an unshuffled constraint order let equal input give equal runs; the
  // other solver mode bits stay as they are.
  world.getDispatchInfo().m_deterministicOverlappingPairs = true;
  world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  // The filter and the dynamics world keep this address, so the World must not move after
  // construction. The filter needs it before the first pair is tested.
  filter.world = this;
  world.owner = this;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  // Bounds queries run every rope step; room for a level's objects keeps them allocation-free.
  found.reserve(kReservedQueryHits);
}

}  // namespace airlift
