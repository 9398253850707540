#include "engine/rope/rope_coupling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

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

// Solvers whose sharing is tracked one by one (a bit each).
constexpr int kMaxTracked = 64;

}  // namespace

void StepCoupled(std::span<ParticleSolver* const> solvers, Physics& physics, float dt,
                 int substeps) {
  const int n = std::max(1, substeps);
  const float h = dt / static_cast<float>(n);
  for (ParticleSolver* solver : solvers) solver->BeginStep(dt, n);
  // Counted after BeginStep, where the attachments bind their bodies, so that a chain's
  // first step is coupled too. Only ropes that share a moving body with another solver
  // are repeated: for the others a repeat meets the same bodies and changes nothing.
  // Which solvers share with which is kept for the first kMaxTracked; beyond them every
  // repeatable solver counts as sharing with every other.
  const int count = static_cast<int>(solvers.size());
  std::array<uint64_t, kMaxTracked> neighbours{};
  int sharing = 0;
  for (int k = 0; k < count; ++k) {
    ParticleSolver* solver = solvers[static_cast<size_t>(k)];
    bool shares = false;
    if (solver->Simulation().HasAttachments()) {
      for (int j = 0; j < count; ++j) {
        if (j == k || !solver->SharesBodyWith(*solvers[static_cast<size_t>(j)])) continue;
        shares = true;
        if (k >= kMaxTracked) break;
        if (j < kMaxTracked) neighbours[static_cast<size_t>(k)] |= uint64_t{1} << j;
      }
    }
    solver->Simulation().SetRepeatable(shares);
    if (shares) ++sharing;
  }
  const int passes = sharing >= 2 ? kCouplingPasses : 1;
  if (passes == 1) {
    for (ParticleSolver* solver : solvers) solver->Simulation().SetRepeatable(false);
  }
  // How much the pulls on each solver's bodies changed since its last run, the largest
  // over the solvers it shares bodies with (m/s): a solver whose bodies met no change
  // beyond the tolerance would repeat its run to the same answer, and is left out.
  std::array<float, kMaxTracked> unseen{};
  auto changed = [&](int k, float change, bool onlyEarlier) {
    if (k >= kMaxTracked) {
      unseen.fill(INFINITY);  // untracked: every solver is repeated
      return;
    }
    const uint64_t mask = neighbours[static_cast<size_t>(k)];
    for (int j = 0; j < (onlyEarlier ? k : std::min(count, kMaxTracked)); ++j) {
      if ((mask >> j) & 1u) unseen[static_cast<size_t>(j)] = std::max(unseen[static_cast<size_t>(j)], change);
    }
  };
  for (int i = 0; i < n; ++i) {
    // The first pass: each solver meets the bodies as the solvers before it left them, so
    // every one but the last has a repeat to come.
    unseen.fill(0.0f);
    int lastShared = -1;
    for (int k = 0; k < count; ++k) {
      solvers[static_cast<size_t>(k)]->Substep(h);
      if (passes > 1 && solvers[static_cast<size_t>(k)]->Simulation().IsRepeatable()) {
        if (lastShared >= 0) changed(k, INFINITY, true);
        lastShared = k;
      }
    }
    // Then repeats, in alternating order, of the solvers whose bodies the others changed.
    for (int pass = 1; pass < passes; ++pass) {
      bool ran = false;
      for (int step = 0; step < count; ++step) {
        const int k = pass % 2 == 0 ? step : count - 1 - step;
        ParticleSolver* solver = solvers[static_cast<size_t>(k)];
        ParticleSimulation& sim = solver->Simulation();
        if (!sim.IsRepeatable()) continue;
        if (k < kMaxTracked) {
          if (unseen[static_cast<size_t>(k)] < kCouplingTolerance) continue;
          unseen[static_cast<size_t>(k)] = 0.0f;
        }
        sim.RepeatSubstep();
        solver->Substep(h);
        changed(k, sim.RepeatChange(), false);
        ran = true;
      }
      if (!ran) break;
    }
    physics.Simulate(h);
  }
  for (ParticleSolver* solver : solvers) solver->EndStep();
}

}  // namespace airlift
