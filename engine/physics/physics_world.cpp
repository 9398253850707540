#include "engine/physics/physics_world.h"

#include "engine/physics/physics_material.h"

namespace airlift {
namespace {

struct Side {
  RigidBody* body = nullptr;
  bool dynamic = false;
  bool trigger = false;
  int layer = 0;
};

Side Describe(const btCollisionObject* o) {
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

}  // namespace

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

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const Side a = Describe(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const Side b = Describe(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (a.body && a.body == b.body) return false;
  if (!settings->Collides(a.layer, b.layer)) return false;
  // Triggers need a body on one side; solid pairs a dynamic body.
  if (a.trigger || b.trigger) return a.body || b.body;
  return a.dynamic || b.dynamic;
}

Physics::World::World(const PhysicsSettings& settings) {
  // Bullet calls this for every contact point it makes; it is stateless, so one process-wide
  // hook serves every world.
  gContactAddedCallback = &ContactMaterial;
  // Gravity, forces and drag are integrated by IntegrateBodies(), so Bullet's own gravity is off.
  world.setGravity(btVector3(0, 0, 0));
  world.getDispatchInfo().m_deterministicOverlappingPairs = true;
  world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  filter.settings = &settings;
  world.getPairCache()->setOverlapFilterCallback(&filter);
}

}  // namespace airlift
