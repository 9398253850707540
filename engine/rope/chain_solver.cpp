#include "engine/rope/chain_solver.h"

#include <cassert>
#include <cmath>

namespace airlift {

void ChainSolver::Reserve(int elements) {
  const size_t size = static_cast<size_t>(elements) + 1;
  if (_w.size() >= size) return;
  _normals.resize(size);
  _w.resize(size);
  _upper.resize(size);
  _gain.resize(size);
  _ratio.resize(size);
}

void ChainSolver::Solve(glm::vec3* positions, const float* inverseMasses,
                        std::span<const int> particles, std::span<const float> restLengths,
                        float compliance, std::span<float> lambdas) {
  const int m = static_cast<int>(restLengths.size());
  if (m == 0) return;
  assert(particles.size() == restLengths.size() + 1 && lambdas.size() >= restLengths.size());
  Reserve(m);
  glm::vec3* normals = _normals.data();
  float* w = _w.data();
  float* upper = _upper.data();
  float* gain = _gain.data();
  float* ratio = _ratio.data();
  // Below this pivot both ends of an element are immovable; its impulse stays zero.
  constexpr float kTinyPivot = 1e-12f;

  for (int j = 0; j <= m; ++j) w[j] = inverseMasses[particles[j]];

  // Element directions; the residual -C goes into `gain` until the sweep reuses it.
  glm::vec3 previous(0.0f, 1.0f, 0.0f);
  for (int i = 0; i < m; ++i) {
    const glm::vec3 d = positions[particles[i + 1]] - positions[particles[i]];
    const float length = std::sqrt(glm::dot(d, d));
    const glm::vec3 n = length > 1e-9f ? d * (1.0f / length) : previous;
    normals[i] = n;
    previous = n;
    gain[i] = restLengths[i] - length;
  }
  for (int i = 0; i + 1 < m; ++i) upper[i] = -w[i + 1] * glm::dot(normals[i], normals[i + 1]);
  upper[m - 1] = 0.0f;

  // Forward sweep. The pivot recurrence p_i = b_i - c_{i-1}^2 / p_{i-1} is the
  // critical path, so it carries a single division and nothing else.
  float lastRatio = 0.0f;  // c_{i-1} / p_{i-1}
  float lastGain = 0.0f;   // y_{i-1} / p_{i-1}
  float lastUpper = 0.0f;  // c_{i-1}
  for (int i = 0; i < m; ++i) {
    const float pivot = w[i] + w[i + 1] + compliance - lastUpper * lastRatio;
    const float inverse = pivot > kTinyPivot ? 1.0f / pivot : 0.0f;
    const float y = gain[i] - lastUpper * lastGain;
    lastGain = y * inverse;
    lastRatio = upper[i] * inverse;
    lastUpper = upper[i];
    gain[i] = lastGain;
    ratio[i] = lastRatio;
  }
  // Back substitution.
  float next = 0.0f;
  for (int i = m - 1; i >= 0; --i) {
    next = gain[i] - ratio[i] * next;
    lambdas[i] = next;
  }
  // dx_j = w_j (lambda_{j-1} n_{j-1} - lambda_j n_j)
  glm::vec3 incoming(0.0f);
  for (int j = 0; j < m; ++j) {
    const glm::vec3 outgoing = normals[j] * lambdas[j];
    positions[particles[j]] += w[j] * (incoming - outgoing);
    incoming = outgoing;
  }
  positions[particles[m]] += w[m] * incoming;
}

}  // namespace airlift
