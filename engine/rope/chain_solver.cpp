#include "engine/rope/chain_solver.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/rope/float4.h"

namespace airlift {

namespace {

// Packed arrays hold the chain's particles 0..m and, shifted by one, its elements
// 1..m (index 0 and everything past the end are neutral padding), so that every lane
// loop runs over whole lanes and reads one lane beyond without a tail case.
size_t PackedSize(int elements) { return (static_cast<size_t>(elements) + 4) / 4 * 4 + 12; }

}  // namespace

void ChainSolver::Reserve(int elements) {
  const size_t size = PackedSize(elements);
  if (_gain.size() >= size) return;
  for (std::vector<float>* v : {&_x, &_y, &_z, &_w, &_rest, &_nx, &_ny, &_nz, &_residual,
                                &_upper, &_lambda, &_change}) {
    v->resize(size);
  }
  _gain.resize(size);
  _ratio.resize(size);
}

void ChainSolver::Solve(glm::vec3* positions, const float* inverseMasses,
                        std::span<const int> particles, std::span<const float> restLengths,
                        float compliance, std::span<float> lambdas, float maxBending) {
  const int m = static_cast<int>(restLengths.size());
  if (m == 0) return;
  assert(particles.size() == restLengths.size() + 1 && lambdas.size() >= restLengths.size());
  Reserve(m);
  Gather(positions, inverseMasses, particles, restLengths);
  if (std::isfinite(maxBending)) SolveBending(m + 1, maxBending);
  Directions(m);
  Sweep(m, compliance);
  Update(m, lambdas);
  Scatter(positions, particles);
}

void ChainSolver::Gather(const glm::vec3* positions, const float* inverseMasses,
                         std::span<const int> particles, std::span<const float> restLengths) {
  const int m = static_cast<int>(restLengths.size());
  float* x = _x.data();
  float* y = _y.data();
  float* z = _z.data();
  float* w = _w.data();
  float* rest = _rest.data();
  for (int j = 0; j <= m; ++j) {
    const glm::vec3& p = positions[particles[j]];
    x[j] = p.x;
    y[j] = p.y;
    z[j] = p.z;
    w[j] = inverseMasses[particles[j]];
  }
  // Padding continues the chain as a straight line of unit elements, so that padded
  // lanes have valid directions and never bend.
  const int size = static_cast<int>(_x.size());
  for (int j = m + 1; j < size; ++j) {
    x[j] = x[m] + static_cast<float>(j - m);
    y[j] = y[m];
    z[j] = z[m];
    w[j] = 0.0f;
  }
  rest[0] = 1.0f;
  for (int i = 0; i < m; ++i) rest[i + 1] = restLengths[i];
  for (int k = m + 1; k < size; ++k) rest[k] = 1.0f;
}

// Triangle bending constraint (Kelager, Niebe, Erleben 2010, "A Triangle Bending
// Constraint Model for Position-Based Dynamics"), inactive within the limit. It is a
// Gauss-Seidel pass, so it runs one particle at a time; but nothing moves before the
// first particle beyond the limit, and the lanes find that one four at a time.
void ChainSolver::SolveBending(int count, float limit) {
  if (count < 3) return;
  float* x = _x.data();
  float* y = _y.data();
  float* z = _z.data();
  const float* w = _w.data();
  const float limitSquared = limit * limit;
  const float third = 1.0f / 3.0f;
  const int last = count - 2;  // the last inner particle

  int first = -1;
  const Float4 third4 = Splat4(third);
  const Float4 limit4 = Splat4(limitSquared);
  for (int v = 1; v <= last && first < 0; v += 4) {
    const Float4 cx = (Load4(x + v - 1) + Load4(x + v + 1) + Load4(x + v)) * third4;
    const Float4 cy = (Load4(y + v - 1) + Load4(y + v + 1) + Load4(y + v)) * third4;
    const Float4 cz = (Load4(z + v - 1) + Load4(z + v + 1) + Load4(z + v)) * third4;
    const Float4 ox = Load4(x + v) - cx, oy = Load4(y + v) - cy, oz = Load4(z + v) - cz;
    const Mask4 over = (ox * ox + oy * oy + oz * oz) > limit4;
    if (!Any4(over)) continue;
    for (int lane = 0; lane < 4 && v + lane <= last; ++lane) {
      if (over[lane]) {
        first = v + lane;
        break;
      }
    }
  }
  if (first < 0) return;

  for (int v = first; v <= last; ++v) {
    const int a = v - 1, b = v + 1;
    const float cx = (x[a] + x[b] + x[v]) * third;
    const float cy = (y[a] + y[b] + y[v]) * third;
    const float cz = (z[a] + z[b] + z[v]) * third;
    const float ox = x[v] - cx, oy = y[v] - cy, oz = z[v] - cz;
    const float squared = ox * ox + oy * oy + oz * oz;
    if (squared <= limitSquared) continue;
    const float total = w[a] + w[b] + 2.0f * w[v];
    if (total <= 0.0f) continue;
    const float scale = 1.0f - limit / std::sqrt(squared);
    const float ea = 2.0f * w[a] / total, eb = 2.0f * w[b] / total, ev = 4.0f * w[v] / total;
    x[a] += ox * scale * ea;
    y[a] += oy * scale * ea;
    z[a] += oz * scale * ea;
    x[b] += ox * scale * eb;
    y[b] += oy * scale * eb;
    z[b] += oz * scale * eb;
    x[v] -= ox * scale * ev;
    y[v] -= oy * scale * ev;
    z[v] -= oz * scale * ev;
  }
}

// Unit directions, residuals and off-diagonals of elements 1..m (shifted storage).
void ChainSolver::Directions(int m) {
  const float* x = _x.data();
  const float* y = _y.data();
  const float* z = _z.data();
  const float* w = _w.data();
  const float* rest = _rest.data();
  float* nx = _nx.data();
  float* ny = _ny.data();
  float* nz = _nz.data();
  float* residual = _residual.data();
  float* upper = _upper.data();
  const Float4 tiny = Splat4(1e-9f);
  const Float4 one = Splat4(1.0f);
  Mask4 degenerate{};
  // Direction k needs particles k-1 and k; one lane block past m keeps n_{m+1} valid
  // for the off-diagonal pass.
  for (int k = 1; k <= m + 1; k += 4) {
    const Float4 dx = Load4(x + k) - Load4(x + k - 1);
    const Float4 dy = Load4(y + k) - Load4(y + k - 1);
    const Float4 dz = Load4(z + k) - Load4(z + k - 1);
    const Float4 length = Sqrt4(dx * dx + dy * dy + dz * dz);
    const Mask4 valid = length > tiny;
    degenerate |= ~valid;
    // Divided, not scaled by a reciprocal: equal directions then round equally (a
    // collinear chain gets exact unit normals), which the update below relies on.
    const Float4 safe = Select4(valid, length, one);
    Store4(nx + k, Select4(valid, dx / safe, Float4{}));
    Store4(ny + k, Select4(valid, dy / safe, Float4{}));
    Store4(nz + k, Select4(valid, dz / safe, Float4{}));
    Store4(residual + k, Load4(rest + k) - length);
  }
  if (Any4(degenerate)) {
    // A zero-length element takes the direction of the one before it (up for the first).
    float px = 0.0f, py = 1.0f, pz = 0.0f;
    for (int k = 1; k <= m; ++k) {
      if (nx[k] == 0.0f && ny[k] == 0.0f && nz[k] == 0.0f) {
        nx[k] = px;
        ny[k] = py;
        nz[k] = pz;
      }
      px = nx[k];
      py = ny[k];
      pz = nz[k];
    }
  }
  for (int k = 1; k <= m; k += 4) {
    const Float4 dot = Load4(nx + k) * Load4(nx + k + 1) + Load4(ny + k) * Load4(ny + k + 1) +
                       Load4(nz + k) * Load4(nz + k + 1);
    Store4(upper + k, -Load4(w + k) * dot);
  }
  upper[m] = 0.0f;
}

// Thomas sweep over the elements, in double (see _gain). Element i is row i here.
void ChainSolver::Sweep(int m, float compliance) {
  const float* w = _w.data();
  const float* upper = _upper.data() + 1;
  const float* residual = _residual.data() + 1;
  double* gain = _gain.data();
  double* ratio = _ratio.data();
  const double alpha = compliance;
  // Below this pivot both ends of an element are immovable; its impulse stays zero.
  constexpr double kTinyPivot = 1e-15;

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
      const double c = upper[i];
      topPivot = static_cast<double>(w[i]) + w[i + 1] + alpha - topSquared * topInverse;
      topInverse = 1.0 / std::max(topPivot, kTinyPivot);
      topY = residual[i] - topRatio * topY;
      topRatio = c * topInverse;
      topSquared = c * c;
      gain[i] = topY * topInverse;
      ratio[i] = topRatio;
    }
    if (s < bottomRows) {
      const int i = m - 1 - s;
      const double c = upper[i - 1];
      bottomPivot = static_cast<double>(w[i]) + w[i + 1] + alpha - bottomSquared * bottomInverse;
      bottomInverse = 1.0 / std::max(bottomPivot, kTinyPivot);
      bottomZ = residual[i] - bottomRatio * bottomZ;
      bottomRatio = c * bottomInverse;
      bottomSquared = c * c;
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
}

// dx_j = w_j (lambda_{j-1} n_{j-1} - lambda_j n_j), with element j stored at j + 1,
// taken as w_j ((lambda_{j-1} - lambda_j) n_{j-1} + lambda_j (n_{j-1} - n_j)): under a
// large tension the two products nearly cancel on a light particle, so their
// difference is formed in double first and float rounds only what is left.
void ChainSolver::Update(int m, std::span<float> lambdas) {
  const float* w = _w.data();
  const double* gain = _gain.data();
  float* lambda = _lambda.data();
  float* change = _change.data();
  // Lanes read up to four entries past m; those and entry 0 stay zero.
  lambda[0] = 0.0f;
  for (int k = m + 1; k <= m + 8; ++k) lambda[k] = change[k] = 0.0f;
  double previous = 0.0;
  for (int i = 0; i < m; ++i) {
    const double value = w[i] + w[i + 1] > 0.0f ? gain[i] : 0.0;
    lambda[i + 1] = static_cast<float>(value);
    lambdas[i] = static_cast<float>(value);
    change[i] = static_cast<float>(previous - value);
    previous = value;
  }
  change[m] = static_cast<float>(previous);
  float* x = _x.data();
  float* y = _y.data();
  float* z = _z.data();
  const float* nx = _nx.data();
  const float* ny = _ny.data();
  const float* nz = _nz.data();
  for (int j = 0; j <= m; j += 4) {
    const Float4 out = Load4(lambda + j + 1), d = Load4(change + j), wj = Load4(w + j);
    const Float4 px = Load4(nx + j), py = Load4(ny + j), pz = Load4(nz + j);
    Store4(x + j, Load4(x + j) + wj * (d * px + out * (px - Load4(nx + j + 1))));
    Store4(y + j, Load4(y + j) + wj * (d * py + out * (py - Load4(ny + j + 1))));
    Store4(z + j, Load4(z + j) + wj * (d * pz + out * (pz - Load4(nz + j + 1))));
  }
}

void ChainSolver::Scatter(glm::vec3* positions, std::span<const int> particles) const {
  const int count = static_cast<int>(particles.size());
  for (int j = 0; j < count; ++j) positions[particles[j]] = {_x[j], _y[j], _z[j]};
}

}  // namespace airlift
