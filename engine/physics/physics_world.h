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
// Between finding the contacts and solving them it eases the overlaps of bodies that have
// just entered the world (EaseEntryOverlaps).
struct DynamicsWorld final : btDiscreteDynamicsWorld {
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void DropPredictedContacts() { releasePredictiveContacts(); }
  void performDiscreteCollisionDetection() override;
  Physics::World* owner = nullptr;
};

// A body placed overlapping another (a level's set, a ragdoll taking over inside what it
// stands in) would be thrown out by the solver's correction, which grows with the depth and
// the step rate. For a while after it first enters the world its contacts show the solver
// no more depth than it corrects at kEntrySeparationSpeed, so it is eased out instead.
void EaseEntryOverlaps(Physics::World& world);
inline constexpr float kEntrySeparationSpeed = 0.5f;  // m/s
inline constexpr double kEntryEaseTime = 0.5;        // s of simulated time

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
  // Simulated time at the start of the step being made, its length, and the time until which
  // some body is still easing out of what it entered the world in (s).
  double time = 0.0;
  float stepLength = 0.0f;
  double easeUntil = -1.0;
  static constexpr size_t kReservedQueryHits = 256;
};

}  // namespace airlift
