#include "engine/rope/fixed_step_updater.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/particle_solver.h"

namespace airlift {

static const TypeRegistration<FixedStepUpdater> registration("FixedStepUpdater");

void FixedStepUpdater::Describe(TypeBuilder<FixedStepUpdater>& t) {
  t.Base<Behaviour>().Field("substeps", &FixedStepUpdater::substeps);
}

void FixedStepUpdater::FixedUpdate() {
  Scene* scene = GetScene();
  if (scene == nullptr) return;
  Physics& physics = scene->Service<Physics>();
  if (physics.autoSimulation) return;
  const int n = std::max(1, substeps);
  const float dt = GetEngine()->GetTime().FixedDeltaTime();
  const float h = dt / static_cast<float>(n);
  const std::span<ParticleSolver* const> solvers = ParticleSolver::InScene(*scene);
  for (ParticleSolver* solver : solvers) solver->BeginStep(dt, n);
  for (int i = 0; i < n; ++i) {
    for (ParticleSolver* solver : solvers) solver->Substep(h);
    physics.Simulate(h);
  }
  for (ParticleSolver* solver : solvers) solver->EndStep();
}

}  // namespace airlift
