#include "engine/physics/physics_system.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"

namespace airlift {

void PhysicsSystem::PhysicsStep(Engine& engine, Scene& scene) {
  // A scene that never touched physics has no world to step.
  Physics* physics = scene.FindService<Physics>();
  if (!physics) return;
  if (physics->autoSimulation && !physics->SimulatedThisFixedStep()) {
    physics->Simulate(engine.GetTime().FixedDeltaTime());
  }
  physics->FinishFixedStep();
}

}  // namespace airlift
