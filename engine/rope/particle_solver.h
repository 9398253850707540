#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/rope/particle_collider.h"
#include "engine/rope/particle_contact.h"
#include "engine/rope/particle_simulation.h"

namespace airlift {

template <class C>
class TypeBuilder;
class Collider;
class RigidBody;
class RopeActor;
class Scene;
class Transform;

// One particle simulation and the ropes in it (here, one rope per solver). Particle
// positions are in solver space: the local space of this object (position and rotation; its
// scale is ignored) as it was at the start of the last step, or as it is now before the
// first step. After each step it raises the collision event once, with the step's contacts.
//
// Stepping is the rope system's (RopeSystem), in the physics phase of every fixed step: with
// a FixedStepUpdater in the scene, every solver and the bodies together, substep by substep
// (BeginStep, Substep x n, EndStep); otherwise, with Physics::autoSimulation on, each solver
// steps on its own (Step) before the world does.
//
// Colliders and static pins on moving bodies follow their bodies every substep: they are
// met where the body will be at the end of the substep.
class ParticleSolver final : public Behaviour {
 public:
  using CollisionHandler = std::function<void(ParticleSolver&, std::span<const ParticleContact>)>;

  int substeps = 8;
  float damping = 0.1f;          // 1/s
  float collisionMargin = 0.02f; // m
  float stretchCompliance = 0.0f; // m/N; 0 is an inextensible rope, above it ropes give
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};

  ParticleSimulation& Simulation() { return _sim; }
  const ParticleSimulation& Simulation() const { return _sim; }

  // Returns an id for RemoveCollisionListener. Handlers may add or remove listeners.
  int AddCollisionListener(CollisionHandler handler);
  // The same with a handler made ahead of time, which adds it without allocating.
  int AddCollisionListener(std::shared_ptr<const CollisionHandler> handler);
  void RemoveCollisionListener(int id);

  // One coupled step: the bodies are advanced by the caller between the substeps. EndStep
  // reports the step's contacts unless the solver was disabled during the step.
  void BeginStep(float dt, int substepCount);
  void Substep(float h);
  void EndStep();
  // A whole step on its own, the bodies standing still meanwhile.
  void Step(float dt);

  // Solver space <-> world.
  glm::vec3 ToSolver(const glm::vec3& world) const;
  glm::vec3 ToWorld(const glm::vec3& solver) const;
  glm::vec3 DirectionToSolver(const glm::vec3& world) const;
  glm::vec3 DirectionToWorld(const glm::vec3& solver) const;

  // The simulation's body slot mirroring `body`, made on first use.
  int BodySlot(RigidBody& body);
  // Whether both solvers mirror a body that moves (inverse mass above zero): their ropes
  // then meet through it.
  bool SharesBodyWith(const ParticleSolver& other) const;

  // For attachments, during BeginStep: the pinned `particle` follows `target`, which moves
  // with `body`, every substep of this step.
  void FollowPin(int particle, RigidBody& body, const Transform& target);

  void AddActor(RopeActor& actor);
  void RemoveActor(RopeActor& actor);

  // Sizes the simulation and this solver's own lists for one rope of up to kReservedParticles
  // particles, so that building it and stepping it allocate nothing. Awake calls it; a solver
  // made ahead of time (a pool's) may be sized before it joins a scene. Repeating it is free.
  void Reserve();
  static constexpr int kReservedParticles = 256;
  static constexpr int kReservedBodies = 8;
  static constexpr int kReservedColliders = 64;

  // Enabled solvers of `scene`, in the order they were enabled. The list changes when a
  // solver is enabled or disabled: copy it before calling into the solvers.
  static std::span<const Ref<ParticleSolver>> InScene(Scene& scene);
  // Room in that list for `solvers` solvers, so that enabling them allocates nothing.
  static void ReserveInScene(Scene& scene, int solvers);

  static void Describe(TypeBuilder<ParticleSolver>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct BodyLink {
    Ref<RigidBody> body;
    int slot;
  };
  // A body that colliders or pins of this step move with, and its pose as predicted for the
  // end of the coming substep.
  struct Mover {
    Ref<RigidBody> body;
    glm::vec3 objectPosition;  // the body object's Transform at BeginStep: the frame of the
    glm::quat objectRotation;  // offsets below, and the pose a kinematic body glides to
    glm::vec3 position;        // predicted object pose, world
    glm::quat rotation;
    glm::vec3 centerOfMass;    // predicted, world
    glm::vec3 velocity;        // m/s
    glm::vec3 angularVelocity; // rad/s
  };
  struct FollowedCollider {
    int slot;  // in _colliders
    int mover;
    glm::vec3 center;    // in the mover's object frame
    glm::quat rotation;
  };
  struct FollowedPin {
    int particle;
    int mover;
    glm::vec3 point;  // in the mover's object frame
  };

  void CaptureFrame();
  int MoverOf(RigidBody& body);
  void GatherColliders(float dt);
  void MirrorBodies();
  void ApplyImpulses();
  // Moves followed colliders and pins to their bodies' poses `ahead` seconds from now, the
  // world being `remaining` seconds short of the end of the fixed step.
  void FollowBodies(float ahead, float remaining);
  void RunSubstep(float h, float ahead, float remaining);

  ParticleSimulation _sim;
  std::vector<Ref<RopeActor>> _actors;
  std::vector<BodyLink> _bodies;
  std::vector<Collider*> _found;  // transient: within GatherColliders only
  std::vector<ParticleCollider> _colliders;
  std::vector<Mover> _movers;
  std::vector<FollowedCollider> _followedColliders;
  std::vector<FollowedPin> _followedPins;
  struct Listener {
    int id;
    // Shared, so that dispatch holds the handler alive through its own removal without
    // copying it (a copy of a capturing handler allocates, every step).
    std::shared_ptr<const CollisionHandler> handler;
  };
  std::vector<Listener> _listeners;
  int _nextListener = 1;
  bool _framed = false;  // the frame was captured by a step
  float _stepTime = 0.0f;  // dt of the current step
  int _substep = 0;        // substeps run in the current step
  glm::vec3 _origin{0.0f};
  glm::quat _rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace airlift
