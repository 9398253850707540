#include "engine/rope/rope_coupling.h"

#include <algorithm>

#include "engine/physics/physics.h"
#include "engine/rope/particle_solver.h"

namespace airlift {

namespace {

// Passes over the solvers per substep when ropes share bodies. A chain of four 10 kg
// bodies flying off at 16 m/s^2 whips itself apart with two or three, stretches by 1.1 %
// with four and holds within 0.05 % with six.
constexpr int kCouplingPasses = 6;

// The passes stop early once a repeat changes no body's velocity by this much, m/s,
// against the pass before: the chain above then stretches no more than with all six
// (0.04 % either way), while a chain hanging nearly still is mostly done after one
// repeat.
constexpr float kCouplingTolerance = 0.01f;

}  // namespace

void StepCoupled(std::span<ParticleSolver* const> solvers, Physics& physics, float dt,
                 int substeps) {
  const int n = std::max(1, substeps);
  const float h = dt / static_cast<float>(n);
  for (ParticleSolver* solver : solvers) solver->BeginStep(dt, n);
  // Counted after BeginStep, where the attachments bind their bodies, so that a chain's
  // first step is coupled too. Only ropes that share a moving body with another solver
  // are repeated: for the others a repeat meets the same bodies and changes nothing.
  const int count = static_cast<int>(solvers.size());
  int sharing = 0;
  for (int k = 0; k < count; ++k) {
    ParticleSolver* solver = solvers[static_cast<size_t>(k)];
    bool shares = false;
    if (solver->Simulation().HasAttachments()) {
      for (int j = 0; j < count && !shares; ++j) {
        shares = j != k && solver->SharesBodyWith(*solvers[static_cast<size_t>(j)]);
      }
    }
    solver->Simulation().SetRepeatable(shares);
    if (shares) ++sharing;
  }
  const int passes = sharing >= 2 ? kCouplingPasses : 1;
  if (passes == 1) {
    for (ParticleSolver* solver : solvers) solver->Simulation().SetRepeatable(false);
  }
  for (int i = 0; i < n; ++i) {
    for (int pass = 0; pass < passes; ++pass) {
      float change = 0.0f;
      for (int k = 0; k < count; ++k) {
        ParticleSolver* solver = solvers[static_cast<size_t>(pass % 2 == 0 ? k : count - 1 - k)];
        ParticleSimulation& sim = solver->Simulation();
        if (pass > 0) {
          if (!sim.IsRepeatable()) continue;
          sim.RepeatSubstep();
        }
        solver->Substep(h);
        change = std::max(change, sim.RepeatChange());
      }
      if (pass > 0 && change < kCouplingTolerance) break;
    }
    physics.Simulate(h);
  }
  for (ParticleSolver* solver : solvers) solver->EndStep();
}

}  // namespace airlift
