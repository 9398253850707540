#pragma once

#include "engine/core/component.h"

namespace airlift {

class Scene;
template <class C>
class TypeBuilder;

// The scene's switch and settings for coupled stepping. While a scene holds a live
// FixedStepUpdater, the rope system (RopeSystem, in the physics phase of every fixed step,
// after every behaviour's FixedUpdate) advances every ParticleSolver and the rigid bodies
// together: for each of `substeps` substeps of h = fixedDeltaTime / substeps, every rope
// substep against the bodies' current poses, the reaction impulses applied to the bodies,
// then Physics::Simulate(h). Small-step coupling is what keeps heavy bodies on light ropes
// stable. Without one, the world steps once per fixed step (Physics::autoSimulation) and
// each solver steps on its own.
class FixedStepUpdater final : public Component {
 public:
  int substeps = 8;

  // The first live updater of `scene` (in the order they were enabled), or null.
  static FixedStepUpdater* InScene(const Scene& scene);

  static void Describe(TypeBuilder<FixedStepUpdater>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace airlift
