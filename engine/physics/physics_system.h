#pragma once

#include "engine/core/engine_system.h"

namespace airlift {

// Plugs physics into the frame loop: at step 3 of each fixed step (after FixedUpdate) it steps
// the scene's world by fixedDeltaTime when Physics::autoSimulation is on and no system before
// it has stepped the world in this fixed step (the rope's coupled stepping does), then sends
// the step's collision and trigger callbacks. The engine does not own it; it must outlive the
// engine it is added to.
class PhysicsSystem final : public EngineSystem {
 public:
  void PhysicsStep(Engine& engine, Scene& scene) override;
};

}  // namespace airlift
