#pragma once

#include "engine/core/behaviour.h"

namespace airlift {

template <class C>
class TypeBuilder;

// With Physics::autoSimulation off, advances every ParticleSolver of the scene and the
// rigid bodies together in each fixed step: for each of `substeps` substeps of
// h = fixedDeltaTime / substeps, every rope substep against the bodies' current poses, the
// reaction impulses applied to the bodies, then Physics::Simulate(h). Small-step coupling
// is what keeps heavy bodies on light ropes stable. Does nothing while autoSimulation is on.
class FixedStepUpdater final : public Behaviour {
 public:
  int substeps = 8;

  static void Describe(TypeBuilder<FixedStepUpdater>& t);

 protected:
  void FixedUpdate() override;
};

}  // namespace airlift
