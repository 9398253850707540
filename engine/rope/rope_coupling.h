#pragma once

#include <span>

namespace airlift {

class ParticleSolver;
class Physics;

// One fixed step of every rope solver and the physics world together, substep by
// substep: each solver's substep, then the physics world's.
//
// Each rope has a solver of its own; ropes that share a body (a chain of bots) meet only
// through it. Solved once per substep in a fixed order, a rope sees the body as the
// ropes before it left it and not as the ropes after it will, and a chain of heavy
// bodies under a strong pull stretches by several per cent or comes apart. When ropes
// attached to bodies share a moving body with another solver, each substep is therefore
// solved in block Gauss-Seidel passes over the solvers, alternating their order, each such
// solver redoing its substep (ParticleSimulation::RepeatSubstep) against the others'
// latest impulses; the bodies keep only the last pass's impulses. Ropes that share no
// body are solved once. Runs are deterministic: the order is the span's.
void StepCoupled(std::span<ParticleSolver* const> solvers, Physics& physics, float dt,
                 int substeps);

}  // namespace airlift
