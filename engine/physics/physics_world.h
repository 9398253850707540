#pragma once

// The Bullet world of one Physics and what its callbacks need to tell the objects in it
// apart. Internal to the physics library.

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/native.h"
#include "engine/physics/physics.h"

namespace airlift {

inline NativeKind KindOf(const btCollisionObject* o) { return static_cast<NativeKind>(o->getUserIndex()); }

// The collider a contact or ray hit on `o` belongs to; `child` is the compound child index.
Collider* ColliderOf(const btCollisionObject* o, int child);

// Broad-phase filter: layers, triggers, and which kinds of objects meet at all.
struct PairFilter final : btOverlapFilterCallback {
  const PhysicsSettings* settings = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// One dynamics world with deterministic settings: one thread, fixed solver order, sorted pairs.
struct Physics::World {
  explicit World(const PhysicsSettings& settings);

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  PairFilter filter;
  std::vector<const btCollisionObject*> found;  // query scratch
};

}  // namespace airlift
