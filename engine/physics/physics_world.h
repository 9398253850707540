#pragma once

// The Bullet world of one Physics, the registered components, and what the world's
// callbacks need to tell the objects in it apart. Internal to the physics library.

#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_handle.h"

namespace airlift {

// Marks a Bullet object as standing for the component behind `handle`.
template <class T>
void Tag(btCollisionObject& o, NativeKind kind, PhysicsHandle<T> handle) {
  o.setUserIndex(static_cast<int>(kind));
  o.setUserIndex2(static_cast<int>(handle.index));
  o.setUserIndex3(static_cast<int>(handle.generation));
}
inline NativeKind KindOf(const btCollisionObject* o) { return static_cast<NativeKind>(o->getUserIndex()); }
template <class T>
PhysicsHandle<T> HandleOf(const btCollisionObject* o) {
  return {static_cast<uint32_t>(o->getUserIndex2()), static_cast<uint32_t>(o->getUserIndex3())};
}

// Broad-phase filter: layers, triggers, and which kinds of objects meet at all.
struct PairFilter final : btOverlapFilterCallback {
  const Physics::World* world = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Bullet keeps the contacts it predicts for a fast body (continuous collision) until the start
// of the next step, outside any pair, so removing a body or collider does not drop them: they
// would name it after it is freed. The step drops them once its contacts are recorded.
struct DynamicsWorld final : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void DropPredictedContacts() { releasePredictiveContacts(); }
};

// One dynamics world with deterministic settings: one thread, fixed solver order, sorted pairs.
struct Physics::World {
  explicit World(const PhysicsSettings& settings);
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The body a Bullet object stands for, or null (a static collider, a trigger, a stale tag).
  RigidBody* BodyOf(const btCollisionObject* o) const;
  // The collider a contact or ray hit on `o` belongs to; `child` is the compound child index.
  Collider* ColliderOf(const btCollisionObject* o, int child) const;

  const PhysicsSettings& settings;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  PairFilter filter;
  HandleTable<RigidBody> bodies;  // registration order: the world's order
  HandleTable<Collider> colliders;
  HandleTable<Joint> joints;
  std::vector<const btCollisionObject*> found;  // query scratch
  static constexpr size_t kReservedQueryHits = 256;
};

}  // namespace airlift
