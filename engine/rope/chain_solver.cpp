#include "engine/rope/chain_solver.h"

#include <cassert>
#include <algorithm>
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
  glm::dvec3* normals = _normals.data();
  double* w = _w.data();
  double* upper = _upper.data();
  double* gain = _gain.data();
  double* ratio = _ratio.data();
  // Below this pivot both ends of an element are immovable; its impulse stays zero.
  constexpr double kTinyPivot = 1e-15;

  for (int j = 0; j <= m; ++j) w[j] = inverseMasses[particles[j]];

  // Element directions; the residual -C goes into `gain` until the sweep reuses it.
  // Directions in double too: under a large tension lambda a light particle moves by
  // w lambda (n_{j-1} - n_j), so float rounding of two equal normals would move it.
  glm::dvec3 previous(0.0, 1.0, 0.0);
  for (int i = 0; i < m; ++i) {
    const glm::dvec3 d(positions[particles[i + 1]] - positions[particles[i]]);
    const double length = std::sqrt(glm::dot(d, d));
    if (length > 1e-9) previous = d * (1.0 / length);
    normals[i] = previous;
    gain[i] = static_cast<double>(restLengths[i]) - length;
  }
  for (int i = 0; i + 1 < m; ++i) upper[i] = -w[i + 1] * glm::dot(normals[i], normals[i + 1]);
  upper[m - 1] = 0.0;

  // Burn at both ends: eliminate from the top down to row k and from the bottom up to
  // row k + 1 in the same loop. The pivot recurrences are the critical path (one
  // division each per row); running two independent ones halves the latency.
  // Top rows end as p_i l_i + c_i l_{i+1} = y_i, stored as gain = y/p, ratio = c/p;
  // bottom rows as c_{i-1} l_{i-1} + q_i l_i = z_i, stored as gain = z/q, ratio = c_{i-1}/q.
  // A pivot is zero only where both ends are fixed; clamping it keeps the arithmetic
  // finite, and such a row couples to nothing (its off-diagonals are zero too).
  const int k = (m - 1) / 2;
  const int bottomRows = m - 1 - k;
  double topPivot = 1.0, topInverse = 0.0, topY = 0.0, topRatio = 0.0, topSquared = 0.0;
  double bottomPivot = 1.0, bottomInverse = 0.0, bottomZ = 0.0, bottomRatio = 0.0,
         bottomSquared = 0.0;
  for (int s = 0; s <= k; ++s) {
    {
      const int i = s;
      topPivot = w[i] + w[i + 1] + compliance - topSquared * topInverse;
      topInverse = 1.0 / std::max(topPivot, kTinyPivot);
      topY = gain[i] - topRatio * topY;
      topRatio = upper[i] * topInverse;
      topSquared = upper[i] * upper[i];
      gain[i] = topY * topInverse;
      ratio[i] = topRatio;
    }
    if (s < bottomRows) {
      const int i = m - 1 - s;
      bottomPivot = w[i] + w[i + 1] + compliance - bottomSquared * bottomInverse;
      bottomInverse = 1.0 / std::max(bottomPivot, kTinyPivot);
      bottomZ = gain[i] - bottomRatio * bottomZ;
      bottomRatio = upper[i - 1] * bottomInverse;
      bottomSquared = upper[i - 1] * upper[i - 1];
      gain[i] = bottomZ * bottomInverse;
      ratio[i] = bottomRatio;
    }
  }
  const double topGain = topY, bottomGain = bottomZ;
  // Rows k and k + 1 meet: p l_k + c l_{k+1} = y and c l_k + q l_{k+1} = z.
  double middle = 0.0, below = 0.0;
  if (bottomRows == 0) {
    middle = gain[k];
  } else {
    const double c = upper[k];
    const double determinant = topPivot * bottomPivot - c * c;
    if (determinant > kTinyPivot * kTinyPivot) {
      middle = (topGain * bottomPivot - c * bottomGain) / determinant;
      below = (topPivot * bottomGain - c * topGain) / determinant;
    } else {
      // A fixed particle between the two rows decouples them.
      middle = topPivot > kTinyPivot ? topGain / topPivot : 0.0;
      below = bottomPivot > kTinyPivot ? bottomGain / bottomPivot : 0.0;
    }
    gain[k + 1] = below;
  }
  gain[k] = middle;
  // Substitute back outwards from the middle, both halves in one loop.
  double up = middle, down = below;
  for (int s = 1; s <= k || k + 1 + s < m; ++s) {
    if (s <= k) {
      const int i = k - s;
      up = gain[i] - ratio[i] * up;
      gain[i] = up;
    }
    if (k + 1 + s < m) {
      const int i = k + 1 + s;
      down = gain[i] - ratio[i] * down;
      gain[i] = down;
    }
  }
  for (int i = 0; i < m; ++i) {
    lambdas[i] = w[i] + w[i + 1] > 0.0 ? static_cast<float>(gain[i]) : 0.0f;
  }
  // dx_j = w_j (lambda_{j-1} n_{j-1} - lambda_j n_j)
  glm::dvec3 incoming(0.0);
  for (int j = 0; j < m; ++j) {
    const glm::dvec3 outgoing = normals[j] * gain[j];
    positions[particles[j]] += glm::vec3(w[j] * (incoming - outgoing));
    incoming = outgoing;
  }
  positions[particles[m]] += glm::vec3(w[m] * incoming);
}

}  // namespace airlift
