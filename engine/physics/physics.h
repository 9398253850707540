#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/core/transform_change_list.h"
#include "engine/physics/physics_handle.h"
#include "engine/physics/physics_settings.h"

namespace airlift {

class Collider;
class ContactTracker;
struct ColliderNative;
class Joint;
class RigidBody;

// The nearest hit of a ray. Transient: valid until the scene changes.
struct RaycastHit {
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;  // null for a static collider
  glm::vec3 point{0.0f};           // m, world
  glm::vec3 normal{0.0f};          // unit, outward from the collider
  float distance = 0.0f;           // m from the ray's origin
};

// The physics world of one scene (scene.Service<Physics>()): one Bullet dynamics world with
// deterministic settings (one thread, fixed solver order, no random ordering, sorted pairs),
// so the same scene stepped the same way gives bit-identical poses in any run.
//
// Stepping: with autoSimulation on, PhysicsSystem steps the world once per fixed step by
// fixedDeltaTime. With it off, whoever owns the stepping calls Simulate(h) (for instance a
// rope updater, several times per fixed step); the collision and trigger callbacks still
// come once per fixed step, from every contact seen in the Simulate calls of that step.
//
// Layers: a collider that is part of a body (its compound) meets others and answers queries
// on its body's layer (the layer of the body's object), since the body collides as one; a
// static collider or a trigger uses its own object's layer. The pair filter and every
// query's layerMask follow this one rule.
//
// Picking up changes costs a comparison of fields per component when nothing changed (fields
// are plain members, so they are compared; Transforms report their changes, so only the
// components below a Transform that was written look at their chains): a component is rebuilt
// only when its fields or the chain of objects above it changed, adding or removing one
// touches only the colliders and joints it concerns, and a collider moving inside its body is
// moved in place (the body keeps its contacts and its mass frame).
class Physics final : public SceneService {
 public:
  static constexpr uint32_t kAllLayers = 0xffffffffu;

  explicit Physics(Scene& scene);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  bool autoSimulation = true;

  glm::vec3 Gravity() const { return _settings.gravity; }
  void SetGravity(const glm::vec3& g) { _settings.gravity = g; }
  const PhysicsSettings& Settings() const { return _settings; }
  // Replaces the layer names and collision matrix (and gravity); existing pairs are refiltered.
  void SetSettings(const PhysicsSettings& settings);

  // One step of `dt` seconds: picks up changes made to components and Transforms since the
  // last step, integrates, drives motors and springs, solves contacts and joints, writes dynamic
  // poses to Transforms. Motor limits, springs and break loads use `dt` itself, so a fixed step
  // simulated in pieces acts as one.
  void Simulate(float dt);
  // Simulate calls so far.
  int64_t StepCount() const { return _stepCount; }

  // A dynamic body whose centre of mass falls this far below the lowest static collider has
  // left the level for good: it is taken out of the simulation where it is (it sleeps and
  // stays asleep when woken) instead of falling forever, until code moves its Transform.
  // Without static colliders there is no such floor.
  static constexpr float kFallOutDepth = 30.0f;  // m
  // Height below which bodies fall out (-infinity without static colliders), m.
  float FallOutHeight();
  // Whether Simulate ran since the last FinishFixedStep (a coupled stepper stepped the world).
  bool SimulatedThisFixedStep() const { return _simulatedThisFixedStep; }

  // --- Queries. Results are current as of the last step (or the last change picked up).
  // Nearest hit along `direction` within `maxDistance` (m) on the layers in `layerMask`.
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
               uint32_t layerMask = kAllLayers, bool hitTriggers = true);
  // Every enabled collider whose world bounds overlap the box [lower, upper], in a stable
  // order. `out` is cleared first; with its capacity reserved the query allocates nothing.
  void QueryAabb(const glm::vec3& lower, const glm::vec3& upper, std::vector<Collider*>& out,
                 uint32_t layerMask = kAllLayers, bool includeTriggers = true);
  // Every enabled collider whose shape overlaps the sphere.
  void OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out,
                     uint32_t layerMask = kAllLayers, bool includeTriggers = true);

  // End of a fixed step (called by PhysicsSystem after its step): ends the forces added for
  // this step, sends OnJointBreak for the joints that broke in its Simulate calls and destroys
  // them, then sends the enter, stay and exit callbacks for the contacts seen since the last call.
  void FinishFixedStep();

  Scene& GetScene() const { return _scene; }

  // Component registration (the components call these as they are enabled and disabled).
  void Register(RigidBody& body);
  void Unregister(RigidBody& body);
  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void Register(Joint& joint);
  void Unregister(Joint& joint);

  struct World;

 private:
  friend struct PhysicsAccess;
  void Sync();
  // collider_sync.cpp
  void SyncColliders();
  void SyncCollider(Collider& collider);
  void DetachCollider(Collider& collider);
  void AttachCollider(Collider& collider, RigidBody* body);
  void RefreshSurface(Collider& collider);
  // body_sync.cpp
  void CheckBodyChains();
  void SyncBodies();
  void RebuildBody(RigidBody& body);
  void ClearCompound(RigidBody& body);
  void SeePose(RigidBody& body, bool checkNesting);
  void WritePoses();
  void RetireFallenBodies();
  void SortBodiesByDepth();
  // Adds a body to the depth order where a stable sort would put it.
  void InsertByDepth(PhysicsHandle<RigidBody> body);
  // joint_builder.cpp
  void SyncJoints();
  void RebuildJoint(Joint& joint);
  void ApplySolverPasses(Joint& joint);
  void DestroyConstraint(Joint& joint);
  // Motors and springs for a step of `dt`, before the world steps.
  void DriveJoints(float dt);
  // After the world stepped: reads the joints' loads and disables those over their limits.
  void CheckJointBreaks();
  // End of the fixed step: OnJointBreak to the receivers, then the broken joints are destroyed.
  void SendJointBreaks();

  Scene& _scene;
  PhysicsSettings _settings;
  std::unique_ptr<World> _world;
  std::unique_ptr<ContactTracker> _contacts;
  std::vector<PhysicsHandle<RigidBody>> _bodiesByDepth;  // parents before children, for writing poses
  std::vector<Collider*> _childScratch;                  // within RebuildBody only
  std::vector<const ColliderNative*> _massScratch;       // within RebuildBody only
  std::vector<Ref<Joint>> _brokenJoints;  // broken in this fixed step, not yet reported
  // Slots (handle indices) of the bodies and colliders whose Transform or one above it changed
  // since the last sync.
  TransformChangeList _bodyMoves;
  TransformChangeList _colliderMoves;
  uint64_t _nextId = 1;
  int64_t _stepCount = 0;
  bool _simulatedThisFixedStep = false;
  bool _depthOrderDirty = true;
  // The lowest static collider's bottom less kFallOutDepth; looked for again after a static
  // collider is added, moved or removed.
  float _fallOutHeight = 0.0f;
  bool _fallOutDirty = true;
};

}  // namespace airlift
