/*
 * Registers the component and its substeps setting with reflection, and on a fixed update passes
 * the scene's particle solvers and physics to one coupled step.
 */
#include "engine/rope/fixed_step_updater.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_coupling.h"

namespace airlift {

static const TypeRegistration<FixedStepUpdater> registration("FixedStepUpdater");

void FixedStepUpdater::Describe(TypeBuilder<FixedStepUpdater>& t) {
  t.Base<Behaviour>().Field("substeps", &FixedStepUpdater::substeps);
}

void FixedStepUpdater::FixedUpdate() {
  Scene* scene = GetScene();
  if (scene == nullptr) return;
  Physics& physics = scene->Service<Physics>();
  // With autoSimulation on the world steps itself, so a coupled step here would advance the bodies
  // a second time.
  if (physics.autoSimulation) return;
  StepCoupled(ParticleSolver::InScene(*scene), physics, GetEngine()->GetTime().FixedDeltaTime(),
              substeps);
}

}  // namespace airlift
