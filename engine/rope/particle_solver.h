#pragma once

#include <functional>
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

// One particle simulation and the ropes in it (here, one rope per solver). Particle
// positions are in solver space: the local space of this object (position and rotation; its
// scale is ignored). After each step it raises the collision event once, with the step's
// contacts.
//
// Stepping: with Physics::autoSimulation on, the solver steps itself in FixedUpdate against
// the bodies' poses of that moment; with it off, a FixedStepUpdater advances every solver and
// the bodies together, substep by substep (BeginStep, Substep x n, EndStep).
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
  void RemoveCollisionListener(int id);

  void BeginStep(float dt, int substepCount);
  void Substep(float h);
  void EndStep();
  void Step(float dt);

  // Solver space <-> world.
  glm::vec3 ToSolver(const glm::vec3& world) const;
  glm::vec3 ToWorld(const glm::vec3& solver) const;
  glm::vec3 DirectionToSolver(const glm::vec3& world) const;
  glm::vec3 DirectionToWorld(const glm::vec3& solver) const;

  // The simulation's body slot mirroring `body`, made on first use.
  int BodySlot(RigidBody& body);

  void AddActor(RopeActor& actor);
  void RemoveActor(RopeActor& actor);

  // Enabled solvers of `scene`, in the order they were enabled.
  static std::span<ParticleSolver* const> InScene(Scene& scene);

  static void Describe(TypeBuilder<ParticleSolver>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  struct BodyLink {
    Ref<RigidBody> body;
    int slot;
  };
  void CaptureFrame();
  void GatherColliders(float dt);
  void MirrorBodies();
  void ApplyImpulses();

  ParticleSimulation _sim;
  std::vector<Ref<RopeActor>> _actors;
  std::vector<BodyLink> _bodies;
  std::vector<Collider*> _found;
  std::vector<ParticleCollider> _colliders;
  struct Listener {
    int id;
    CollisionHandler handler;
  };
  std::vector<Listener> _listeners;
  int _nextListener = 1;
  glm::vec3 _origin{0.0f};
  glm::quat _rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace airlift
