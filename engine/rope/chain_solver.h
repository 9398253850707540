#pragma once

#include <limits>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace airlift {

// Exact solve of one chain's linearised distance constraints.
//
// The distance constraints C_i = |x_{i+1} - x_i| - L_i of a chain couple only
// neighbours, so the XPBD system (J W J^T + alpha/h^2) dlambda = -C is tridiagonal and
// a Thomas sweep solves it in linear time. One such solve moves the whole chain at
// once, where Gauss-Seidel would need hundreds of sweeps to carry a heavy load at
// the end of a long chain up to the pin (the error of Gauss-Seidel shrinks by about
// 1/n^2 per sweep for n elements). Infinite masses (w = 0) and a body's generalized
// inverse mass enter through the per-particle inverse masses.
//
// The chain is copied into packed lanes first, so that the bending limit, the element
// directions and the position update run four elements at a time.
class ChainSolver {
 public:
  // Grows the scratch buffers; Solve never allocates for chains up to this size.
  void Reserve(int elements);

  // Moves `positions[particles[j]]` to satisfy the linearised constraints exactly.
  // particles: the chain in order (elements + 1 entries); inverseMasses: per particle
  // (indexed like positions), 1/kg; compliance: alpha / h^2 in m/N s^2 (0 is rigid);
  // lambdas: receives each element's Lagrange multiplier (N s^2); tension = -lambda / h^2.
  // maxBending (m): before the solve, each inner particle is held within this distance
  // of the centroid of itself and its neighbours (see SolveBending); infinity skips it.
  void Solve(glm::vec3* positions, const float* inverseMasses, std::span<const int> particles,
             std::span<const float> restLengths, float compliance, std::span<float> lambdas,
             float maxBending = std::numeric_limits<float>::infinity());

 private:
  void Gather(const glm::vec3* positions, const float* inverseMasses,
              std::span<const int> particles, std::span<const float> restLengths);
  void SolveBending(int count, float limit);
  void Directions(int m);
  void Sweep(int m, float compliance);
  void Update(int m, std::span<float> lambdas);
  void Scatter(glm::vec3* positions, std::span<const int> particles) const;

  // Packed chain, padded to whole lanes: positions, inverse masses, rest lengths.
  std::vector<float> _x, _y, _z, _w, _rest;
  // Per element: unit direction, residual -C, off-diagonal to the next element.
  std::vector<float> _nx, _ny, _nz, _residual, _upper;
  std::vector<float> _lambda;  // lambda_{k-1} at k
  std::vector<float> _change;  // lambda_{j-1} - lambda_j at particle j
  // The sweep runs in double: a heavy load at the end of light particles makes the
  // last pivot w_rope + w_load - w_rope, which float would round away.
  std::vector<double> _gain;   // y_i / p_i of the forward sweep, then lambda
  std::vector<double> _ratio;  // c_i / p_i of the forward sweep
};

}  // namespace airlift
