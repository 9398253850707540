#pragma once

#include <limits>
#include <span>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/rope/float4.h"

namespace airlift {

// Exact solve of one chain's linearised distance constraints, which only pull.
//
// The distance constraints C_i = |x_{i+1} - x_i| - L_i of a chain couple only
// neighbours, so the XPBD system (J W J^T + alpha/h^2) dlambda = -C is tridiagonal and
// a Thomas sweep solves it in linear time. One such solve moves the whole chain at
// once, where Gauss-Seidel would need hundreds of sweeps to carry a heavy load at
// the end of a long chain up to the pin (the error of Gauss-Seidel shrinks by about
// 1/n^2 per sweep for n elements). Infinite masses (w = 0) and a body's generalized
// inverse mass enter through the per-particle inverse masses.
//
// A rope only pulls: elements shorter than their rest length are left out (their
// impulse is zero), and so are elements the first solve would push through, which are
// then solved again without them (an active set). Slack and folded rope therefore
// costs one solve, pushes nothing, and can be thrown; a taut run is solved exactly.
//
// Positions are read and written in place, four particles at a time; runs of
// consecutive particle indices (the usual chain) move as whole lanes. Per element
// the solver keeps packed lanes of directions and coefficients.
class ChainSolver {
 public:
  // Grows the scratch buffers; Solve never allocates for chains up to this size.
  void Reserve(int elements);

  // Moves `positions[particles[j]]` to satisfy the linearised constraints exactly.
  // particles: the chain in order (elements + 1 entries); inverseMasses: per particle
  // (indexed like positions), 1/kg; compliance: alpha / h^2 in m/N s^2 (0 is rigid);
  // lambdas: each element's Lagrange multiplier (N s^2) of the solve before (it sets the
  // geometric stiffness), replaced by this solve's; tension = -lambda / h^2.
  // maxBending (m): before the solve, each inner particle is held within this distance
  // of the line through its neighbours (see SolveBending); infinity skips it.
  void Solve(glm::vec3* positions, const float* inverseMasses, std::span<const int> particles,
             std::span<const float> restLengths, float compliance, std::span<float> lambdas,
             float maxBending = std::numeric_limits<float>::infinity()) {
    Solve(positions, inverseMasses, particles, restLengths, compliance, lambdas, maxBending,
          IsConsecutive(particles));
  }
  // The same, told whether IsConsecutive(particles) holds. previous (indexed like
  // positions, may be null): the positions at the start of the substep; runs held
  // straight between fixed ends (see LetEndsWin) get theirs laid between the ends' ones,
  // so that they move as the ends do. normals (indexed like positions, may be null): a
  // unit surface normal for each particle resting on a static surface, zero for the
  // others; such a particle slides on its surface in the solve instead of being pulled
  // into it, until the solve pulls it off; a run between fixed ends that cannot be
  // shorter than its path through such particles is held there as straight runs are.
  // Returns whether a run was held.
  bool Solve(glm::vec3* positions, const float* inverseMasses, std::span<const int> particles,
             std::span<const float> restLengths, float compliance, std::span<float> lambdas,
             float maxBending, bool consecutive, glm::vec3* previous = nullptr,
             const glm::vec3* normals = nullptr);

  // Whether the particles are the slots p, p + 1, ... (the usual chain), which move as
  // whole lanes. A caller that keeps its chains can work it out once per change.
  static bool IsConsecutive(std::span<const int> particles);

  static constexpr size_t kTouchFloats = 17;  // floats of one touching particle's projection

  // The largest move the bending limit makes a particle per solve, m (see SolveBending).
  void SetBendingStep(float metres) { _bendingStep = metres; }

 private:
  // The chain being solved.
  struct View {
    float* positions;  // x, y, z of each particle, one after another
    float* previous;   // the same at the start of the substep, or null
    const float* normals;  // surface normal per particle, or null
    const float* inverseMasses;
    const int* particles;
    const float* restLengths;
    int elements;
    bool consecutive;  // particles are slots particles[0], particles[0] + 1, ...
  };

  // The view is taken by value: stores through the scratch arrays could otherwise alias
  // it, and its fields would be reloaded on every lane block.
  int Prepare(View chain, int from, const float* lambdas = nullptr, bool coupling = false,
              float bendingLimit = std::numeric_limits<float>::infinity());
  void SolveBending(const View& chain, int first, float limit);
  static Float4 Stiffness(const float* lambdas, int m, int j, Float4 length, Mask4 elements);
  bool LetEndsWin(View chain);
  bool Straighten(View chain, int from, int to);
  bool DropPushing(int m);
  int Couple(int m, float bendingLimit);
  template <bool kStiffen, bool kCouple, bool kCheckBending>
  int PrepareLanes(View chain, int from, const float* lambdas, float bendingLimit);
  template <bool kCheckBending, bool kInner>
  Mask4 CoupleBlock(int m, int k, Float4 bendLimit);
  template <bool kCheckBending>
  int CoupleLanes(int m, int k, Float4 bendLimit);
  void FinishCouple(int m);
  void Sweep(int m, float compliance);
  void SolveActive(int m, float compliance);
  void CoupleTouching(int m, int k, size_t frame);
  bool DropLifting(int m);
  void MoveTouching(View chain);
  bool SlackStretched(View chain) const;
  bool MayHaveStretched() const;
  bool Stretched(View chain) const;
  void Update(View chain, std::span<float> lambdas, bool accumulate);
  template <bool kAccumulate, bool kTouching>
  void UpdateLanes(View chain, std::span<float> lambdas);

  // Per particle, padded to whole lanes: inverse masses, the inverse mass each element
  // sees of it, and the share s of it across the rope (see Stiffen).
  std::vector<float> _w, _along, _side;
  // Per element k, stored at k + 1 (entry 0 is a neutral element before the chain):
  // length, unit direction, residual -C, the off-diagonal to the next element, whether it
  // takes part in the solve (1) or is slack (0), |lambda| / length of the solve before, and
  // lambda.
  std::vector<float> _length, _nx, _ny, _nz, _residual, _upper, _active, _pull;
  std::vector<double> _lambda;
  // The sweep runs in double: a heavy load at the end of light particles makes the
  // last pivot w_rope + w_load - w_rope, which float would round away. Lane 0 holds
  // row s from the top, lane 1 row s from the bottom: y / p and c / p of the rows (see
  // Sweep).
  std::vector<Double2> _eliminated, _carried;
  // Particles resting on a surface (chain positions), their normals, and 1 for the
  // others (0 for them) so that the lane update leaves them to the touching pass.
  std::vector<int> _touching;
  // Per touching particle, its projection (a Touch in chain_solver.cpp) for the solve
  // since the last Prepare.
  std::vector<float> _touchFrames;
  bool _touchFramesValid = false;
  std::vector<float> _cx, _cy, _cz, _loose, _alongRight;
  int _looseSet = 0;  // _loose is all ones up to here
  float _bendingStep = std::numeric_limits<float>::infinity();
  // The shortest rest length (Prepare) and the largest move of a particle (Update), m.
  float _shortestRest = 0.0f, _largestMove = 0.0f;
  // From Prepare: particles with no mobility (at least; LetEndsWin needs two), and
  // whether any movable element was left out (SlackStretched has work only then).
  int _fixedParticles = 0;
  bool _anySlack = false;
  // From Sweep: some element's impulse pushes (a positive lambda).
  bool _pushing = false;
  // Runs held straight between fixed ends in this solve: first and last particle.
  std::vector<std::pair<int, int>> _held;
};

}  // namespace airlift
