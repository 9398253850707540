#include "engine/rope/rope_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/rope/fixed_step_updater.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_coupling.h"

namespace airlift {

void RopeSystem::PhysicsStep(Engine& engine, Scene& scene) {
  // A copy: listeners called at the end of a solver's step may enable or disable solvers.
  const std::span<const Ref<ParticleSolver>> enabled = ParticleSolver::InScene(scene);
  _solvers.clear();
  // More solvers than a level's ropes: a new rope's first step finds room.
  constexpr size_t kRoom = 64;
  if (_solvers.capacity() < kRoom) _solvers.reserve(kRoom);
  for (const Ref<ParticleSolver>& s : enabled) {
    if (ParticleSolver* solver = s.Get()) _solvers.push_back(solver);
  }
  const float dt = engine.GetTime().FixedDeltaTime();
  Physics* physics = scene.FindService<Physics>();
  const bool automatic = physics == nullptr || physics->autoSimulation;
  if (const FixedStepUpdater* updater = FixedStepUpdater::InScene(scene); updater != nullptr && !automatic) {
    StepCoupled(_solvers, *physics, dt, updater->substeps);
  } else if (automatic) {
    for (ParticleSolver* solver : _solvers) {
      if (solver->IsLive()) solver->Step(dt);
    }
  }
  _solvers.clear();
}

}  // namespace airlift
