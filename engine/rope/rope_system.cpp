#include "engine/rope/rope_system.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/rope/fixed_step_updater.h"
#include "engine/rope/particle_solver.h"

namespace airlift {

void RopeSystem::StepCoupled(std::span<const Ref<ParticleSolver>> solvers, Physics& physics, float dt, int substeps) {
  const int n = std::max(1, substeps);
  const float h = dt / static_cast<float>(n);
  for (const Ref<ParticleSolver>& s : solvers) {
    if (ParticleSolver* solver = s.Get()) solver->BeginStep(dt, n);
  }
  for (int i = 0; i < n; ++i) {
    for (const Ref<ParticleSolver>& s : solvers) {
      if (ParticleSolver* solver = s.Get()) solver->Substep(h);
    }
    physics.Simulate(h);
  }
  for (const Ref<ParticleSolver>& s : solvers) {
    if (ParticleSolver* solver = s.Get()) solver->EndStep();
  }
}

void RopeSystem::PhysicsStep(Engine& engine, Scene& scene) {
  // A copy: listeners called at the end of a solver's step may enable or disable solvers.
  const std::span<const Ref<ParticleSolver>> enabled = ParticleSolver::InScene(scene);
  _solvers.assign(enabled.begin(), enabled.end());
  const float dt = engine.GetTime().FixedDeltaTime();
  Physics* physics = scene.FindService<Physics>();
  const bool automatic = physics == nullptr || physics->autoSimulation;
  if (const FixedStepUpdater* updater = FixedStepUpdater::InScene(scene); updater != nullptr && !automatic) {
    StepCoupled(_solvers, *physics, dt, updater->substeps);
  } else if (automatic) {
    for (const Ref<ParticleSolver>& s : _solvers) {
      if (ParticleSolver* solver = s.Get(); solver != nullptr && solver->IsLive()) solver->Step(dt);
    }
  }
  _solvers.clear();
}

}  // namespace airlift
