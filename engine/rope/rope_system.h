#pragma once

#include <span>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/ref.h"

namespace airlift {

class ParticleSolver;
class Physics;

// Steps the ropes in the physics phase of every fixed step (step 3 of the frame), after every
// behaviour's FixedUpdate, over the solvers enabled when the phase began: a solver enabled
// during the step (by a contact listener, say) joins in the next one, one disabled during
// it stops reporting.
//
// With Physics::autoSimulation off and a live FixedStepUpdater in the scene, ropes and
// bodies step together (StepCoupled, rope_coupling.h) and the world is stepped here;
// PhysicsSystem, which must come after this system in the engine's order, then only sends
// the callbacks. With
// autoSimulation on, each solver steps on its own, before PhysicsSystem steps the world.
// With it off and no updater, whoever switched it off steps the world.
class RopeSystem final : public EngineSystem {
 public:
  void PhysicsStep(Engine& engine, Scene& scene) override;

 private:
  // This step's, taken when the phase begins; the buffer is kept to allocate nothing per step.
  // Destruction waits for the end of the frame's update, so none of them goes during the step.
  std::vector<ParticleSolver*> _solvers;
};

}  // namespace airlift
