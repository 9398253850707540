#include "engine/rope/chain_solver.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace airlift {

namespace {

// Packed arrays cover the chain's particles 0..m and, shifted, its elements; entries
// past the end are neutral padding, so that every lane loop runs over whole lanes and
// reads one lane beyond without a tail case.
size_t PackedSize(int elements) { return (static_cast<size_t>(elements) + 4) / 4 * 4 + 12; }

// Below this pivot both ends of an element are immovable; its impulse stays zero.
constexpr double kTinyPivot = 1e-15;

// Pivots are held at least this fraction of their row's diagonal. A straight chain
// between two fixed particles is singular along its line (its lengths cannot all change
// while the ends stay), and the float directions perturb that zero pivot by about 1e-7
// of the diagonal; the floor keeps the singular mode's impulse near zero instead of
// amplifying rounding. Regular pivots stay far above it: the smallest, a heavy load on
// light particles, is their mass ratio (1e-4 for 50 kg on 5 g).
constexpr double kPivotFloor = 1e-6;

// An element shorter than its rest length by more than this fraction is slack and left
// out of the solve from the start: a rope only pulls. Elements nearer their rest length
// take part and are left out afterwards if the solve would push through them; leaving
// those out by length alone lets a load that hangs still bounce on the elements that
// rounding made a hair short.
constexpr float kSlackFraction = 0.05f;

// A rope between fixed ends at most this fraction longer than the line between them is
// held straight (see LetEndsWin): its sag would be under about 1 % of the span.
constexpr float kStraightAllowance = 1e-4f;
// A particle resting on a surface bends the path of a run between fixed ends (an edge,
// see Straighten) when the rope's pull on it points into the surface by at least this
// fraction of the pull; a rope bent along a flat surface slides and is solved. A pull
// spread over the few particles round an edge points into it by half or more.
constexpr float kEdgeBend = 0.1f;
// A run that bends over edges is held once it is at most this fraction longer than its
// path through them: the polyline through the resting particles cuts each edge a little,
// and a run it leaves to the solve while the rope cannot follow blows up.
constexpr float kBlockedAllowance = 2e-3f;
// The farthest one solve may move a particle, in shortest rest lengths. A short run pinned
// at both ends and pulled nearly straight makes the linearised system nearly singular (its
// elements cannot all lengthen at once): a handle thrown just after its reel-in gave tension
// impulses that moved the inner particles 2000 m in one substep, and NaN the next. No real
// correction comes near this; one that does is cut back along its own direction.
constexpr float kLargestSolveMove = 4.0f;

// A slack element stretched by more than this fraction after the solve is solved again,
// up to this many times, and so is any element stretched by more than kTautRecheck.
// A 50 kg load swinging on 10 g particles leaves 0.2 to 0.5 % after one solve where its
// rope bends fastest, and one substep later 1 %, then 5 %, then it comes apart; solved
// again past 0.5 % it stays within that. Lower thresholds re-solve ropes lying on edges,
// whose contacts leave a few tenths of a per cent, every substep.
constexpr float kSlackRecheck = 1e-3f;
constexpr float kTautRecheck = 5e-3f;
// Moving no particle by more than this fraction of the shortest element, a solve leaves
// at most 2 x 0.05^2 = 0.5 % (its error is of second order in the moves), and the
// check is skipped.
constexpr float kSmallMove = 0.05f;
constexpr int kSnatchPasses = 4;

// Re-solves with the elements that pushed left out; past them what still pushes is
// cut to zero impulse.
constexpr int kActiveSetRounds = 2;

// The sweep carries determinants, which grow or shrink by a pivot per row; rescaling
// this often keeps them within double's range for pivots from 1e-15 to 1e30.
constexpr int kRescaleRows = 8;

// Whether particles j..j+3 are consecutive slots, so that they load as whole lanes.
bool Consecutive(const int* particles, int j) {
  const int* p = particles + j;
  return ((p[1] - p[0] - 1) | (p[2] - p[0] - 2) | (p[3] - p[0] - 3)) == 0;
}

// The first lane set in a mask with any set.
int FirstLane(Mask4 mask) {
  for (int lane = 0;; ++lane) {
    if (mask[lane]) return lane;
  }
}

// Particles j..j+3 of the chain into lanes. Past its end the chain continues as a
// straight line of unit elements with fixed particles, so that padded lanes stay
// neutral.
struct Lanes {
  Float4 x, y, z, w;
};

template <typename Chain>
[[gnu::noinline]] Lanes LoadLanes(const Chain& chain, int j) {
  const int m = chain.elements;
  const float* end = chain.positions + 3 * chain.particles[m];
  Lanes lanes;
  for (int lane = 0; lane < 4; ++lane) {
    const int k = j + lane;
    if (k <= m) {
      const float* p = chain.positions + 3 * chain.particles[k];
      lanes.x[lane] = p[0];
      lanes.y[lane] = p[1];
      lanes.z[lane] = p[2];
      lanes.w[lane] = chain.inverseMasses[chain.particles[k]];
    } else {
      lanes.x[lane] = end[0] + static_cast<float>(k - m);
      lanes.y[lane] = end[1];
      lanes.z[lane] = end[2];
      lanes.w[lane] = 0.0f;
    }
  }
  return lanes;
}

// Returned by value from LoadLanes, not written through references: the lanes of the
// callers' loops then stay in registers instead of going through memory every block.
template <typename Chain>
inline void LoadBlock(const Chain& chain, int j, Float4& x, Float4& y, Float4& z, Float4& w) {
  if (j + 3 <= chain.elements && (chain.consecutive || Consecutive(chain.particles, j))) {
    LoadTriples4(chain.positions + 3 * chain.particles[j], x, y, z);
    w = Load4(chain.inverseMasses + chain.particles[j]);
  } else {
    const Lanes lanes = LoadLanes(chain, j);
    x = lanes.x;
    y = lanes.y;
    z = lanes.z;
    w = lanes.w;
  }
}

// Rest lengths of elements j-1..j+2, 1 outside the chain.
template <typename Chain>
Float4 EdgeRest(const Chain& chain, int j) {
  Float4 rest;
  for (int lane = 0; lane < 4; ++lane) {
    const int k = j - 1 + lane;
    rest[lane] = k >= 0 && k < chain.elements ? chain.restLengths[k] : 1.0f;
  }
  return rest;
}

}  // namespace

namespace {

struct Vec {
  float x, y, z;
};
inline float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec Add(Vec a, Vec b, float f) { return {a.x + b.x * f, a.y + b.y * f, a.z + b.z * f}; }
inline Vec Scale(Vec a, float f) { return {a.x * f, a.y * f, a.z * f}; }

// A particle resting on a surface (normal c) does not move along c in the solve: its
// inverse mass becomes P W P with P = I - c c^T, W the split of Couple. Its elements see
// a' W a' and b' W b' of it (a' = P n_{k-1}, b' = P n_k), and couple through a' W b'.
// With the surface in the solve the chain bends round an edge at its length, instead
// of the contact pushing out what the solve pulled in, one against the other.
struct Touch {
  Vec c, t;
  float w, soft;
  Vec before, after;  // a', b'

  Vec Apply(Vec v) const {  // P W P v, W v = w (s v + (1 - s) (v.t) t)
    v = Add(v, c, -Dot(v, c));
    const float along = Dot(v, t);
    v = Scale(Add(Scale(v, soft), t, (1.0f - soft) * along), w);
    return Add(v, c, -Dot(v, c));
  }
};

// A touching particle's frame: its Touch, then what it adds to the diagonals before and
// after it and the coupling through it (before the elements' active factors).
constexpr size_t kTouchAlong = sizeof(Touch) / sizeof(float);
static_assert(kTouchAlong + 3 == ChainSolver::kTouchFloats && std::is_trivially_copyable_v<Touch>);

struct TouchArrays {
  const float *nx, *ny, *nz, *cx, *cy, *cz, *w, *side;
};

Touch Projected(const TouchArrays& s, int m, int k) {
  const Vec c{s.cx[k], s.cy[k], s.cz[k]};
  const Vec zero{0.0f, 0.0f, 0.0f};
  const Vec a = k >= 1 ? Vec{s.nx[k], s.ny[k], s.nz[k]} : zero;
  const Vec b = k < m ? Vec{s.nx[k + 1], s.ny[k + 1], s.nz[k + 1]} : zero;
  Vec t = Add(a, b, 1.0f);
  const float tt = Dot(t, t);
  t = tt > 1e-12f ? Scale(t, 1.0f / std::sqrt(tt)) : zero;
  return {c, t, s.w[k], s.side[k], Add(a, c, -Dot(a, c)), Add(b, c, -Dot(b, c))};
}

// lambda_{k-1} n_{k-1} - lambda_k n_k, the pull of the solve on particle k (before its
// inverse mass), with the impulses that would push cut to zero.
Vec PulledBy(const TouchArrays& s, int m, int k, const double* lambda) {
  Vec v{0.0f, 0.0f, 0.0f};
  if (k >= 1) v = Add(v, Vec{s.nx[k], s.ny[k], s.nz[k]}, static_cast<float>(std::min(lambda[k], 0.0)));
  if (k < m) v = Add(v, Vec{s.nx[k + 1], s.ny[k + 1], s.nz[k + 1]}, -static_cast<float>(std::min(lambda[k + 1], 0.0)));
  return v;
}

}  // namespace

void ChainSolver::Reserve(int elements) {
  const size_t size = PackedSize(elements);
  if (_w.size() >= size) return;
  for (std::vector<float>* v : {&_w, &_length, &_nx, &_ny, &_nz, &_residual, &_upper, &_active,
                                 &_pull, &_along, &_side,
                                 &_alongRight, &_cx, &_cy, &_cz}) {
    v->resize(size);
  }
  _lambda.resize(size);
  _held.reserve(size / 2 + 1);
  _loose.assign(size, 1.0f);
  _looseSet = static_cast<int>(size);
  _touching.reserve(size);
  _touchFrames.reserve(size * kTouchFloats);
  for (std::vector<Double2>* v : {&_eliminated, &_carried}) v->resize(size / 2 + 1);
}

bool ChainSolver::IsConsecutive(std::span<const int> particles) {
  const int count = static_cast<int>(particles.size());
  if (count == 0) return true;
  const int* ids = particles.data();
  const Int4 steps{0, 1, 2, 3};
  Int4 off{};
  int j = 0;
  for (; j + 4 <= count; j += 4) {
    Int4 lanes;
    std::memcpy(&lanes, ids + j, sizeof lanes);
    off |= lanes - (steps + (ids[0] + j));
  }
  int rest = off[0] | off[1] | off[2] | off[3];
  for (; j < count; ++j) rest |= ids[j] - (ids[0] + j);
  return rest == 0;
}

bool ChainSolver::Solve(glm::vec3* positions, const float* inverseMasses,
                        std::span<const int> particles, std::span<const float> restLengths,
                        float compliance, std::span<float> lambdas, float maxBending,
                        bool consecutive, glm::vec3* previous, const glm::vec3* normals) {
  const int m = static_cast<int>(restLengths.size());
  if (m == 0) return false;
  assert(particles.size() == restLengths.size() + 1 && lambdas.size() >= restLengths.size());
  Reserve(m);
  assert(consecutive == IsConsecutive(particles));
  const View chain{&positions[0].x, previous != nullptr ? &previous[0].x : nullptr,
                   normals != nullptr ? &normals[0].x : nullptr, inverseMasses,
                   particles.data(), restLengths.data(), m, consecutive};
  const float noLimit = std::numeric_limits<float>::infinity();
  _held.clear();
  const float bendingLimit = m >= 2 ? maxBending : noLimit;
  int first = Prepare(chain, 0, lambdas.data(), true, bendingLimit);
  bool straight = LetEndsWin(chain);
  // A run held straight changed what the coupling read.
  if (straight) first = Couple(m, bendingLimit);
  if (first >= 0) {
    SolveBending(chain, first, maxBending);
    // Elements before particle first - 1 did not move; redo the rest.
    Prepare(chain, (first - 1) / 4 * 4, lambdas.data());
    _held.clear();
    straight = LetEndsWin(chain) || straight;
    Couple(m, noLimit);
  }
  SolveActive(m, compliance);
  Update(chain, lambdas, false);
  // A slack element whose ends the solve carried apart beyond its length (a rope
  // snatched taut, or whipped) is solved again from where the particles now are, rather
  // than left to jerk the next substep; so is a taut run that one linearised solve left
  // stretched (a heavy load swinging hard on light particles bends the rope faster than
  // the linearisation follows, and each substep would overshoot further).
  const bool rigid = compliance == 0.0f;
  for (int pass = 0; pass < kSnatchPasses &&
                     (SlackStretched(chain) || (rigid && MayHaveStretched() && Stretched(chain)));
       ++pass) {
    _held.clear();
    Prepare(chain, 0, nullptr, true);
    if (LetEndsWin(chain)) {
      straight = true;
      Couple(m, noLimit);
    }
    SolveActive(m, compliance);
    Update(chain, lambdas, true);
  }
  return straight;
}

void ChainSolver::SolveActive(int m, float compliance) {
  Sweep(m, compliance);
  for (int round = 0; round < kActiveSetRounds && (DropPushing(m) || DropLifting(m)); ++round) {
    Couple(m, std::numeric_limits<float>::infinity());
    Sweep(m, compliance);
  }
}

// A touching particle that the solve pulls off its surface leaves it: returns whether
// one did.
bool ChainSolver::DropLifting(int m) {
  bool any = false;
  const double* lambda = _lambda.data();
  const TouchArrays arrays{_nx.data(), _ny.data(), _nz.data(), _cx.data(), _cy.data(),
                           _cz.data(), _w.data(), _side.data()};
  for (size_t i = 0; i < _touching.size();) {
    const int k = _touching[i];
    const Vec c{_cx[k], _cy[k], _cz[k]};
    if (Dot(PulledBy(arrays, m, k, lambda), c) > 0.0f) {
      _loose[k] = 1.0f;
      _touching[i] = _touching.back();
      _touching.pop_back();
      if (_touchFramesValid) {
        std::memcpy(&_touchFrames[i * kTouchFloats], &_touchFrames[_touching.size() * kTouchFloats],
                    kTouchFloats * sizeof(float));
        _touchFrames.resize(_touching.size() * kTouchFloats);
      }
      any = true;
      continue;
    }
    ++i;
  }
  return any;
}

bool ChainSolver::MayHaveStretched() const { return _largestMove > kSmallMove * _shortestRest; }

// Whether an element is longer than kTautRecheck over its rest length: lanes of
// particles j..j+3 against the block before, as in Prepare. Elements of runs held
// straight are skipped (their length is the line's, on purpose).
bool ChainSolver::Stretched(const View chain) const {
  const int m = chain.elements;
  const float limit = (1.0f + kTautRecheck) * (1.0f + kTautRecheck);
  const Int4 lanes{0, 1, 2, 3};
  Float4 px, py, pz, pw, x, y, z, w;
  LoadBlock(chain, 0, px, py, pz, pw);
  for (int j = 4; j <= m + 3; j += 4) {
    LoadBlock(chain, j, x, y, z, w);
    // Elements j-1..j+2 end in particles j..j+3; element j-1 starts in the block before.
    const Float4 dx = x - Previous4(px, x), dy = y - Previous4(py, y), dz = z - Previous4(pz, z);
    const Float4 rest = j + 2 < m ? Load4(chain.restLengths + j - 1) : EdgeRest(chain, j);
    Mask4 over = dx * dx + dy * dy + dz * dz > rest * rest * Splat4(limit);
    over &= (lanes + (j - 1)) < m;
    px = x;
    py = y;
    pz = z;
    if (!Any4(over)) continue;
    for (int lane = 0; lane < 4; ++lane) {
      if (!over[lane]) continue;
      const int e = j - 1 + lane;
      bool held = false;
      for (const auto& run : _held) held = held || (run.first <= e && e < run.second);
      if (!held) return true;
    }
  }
  // Elements 0..2, within the first block.
  LoadBlock(chain, 0, x, y, z, w);
  for (int e = 0; e < 3 && e < m; ++e) {
    const float dx = x[e + 1] - x[e], dy = y[e + 1] - y[e], dz = z[e + 1] - z[e];
    const float rest = chain.restLengths[e];
    if (dx * dx + dy * dy + dz * dz <= rest * rest * limit) continue;
    bool held = false;
    for (const auto& run : _held) held = held || (run.first <= e && e < run.second);
    if (!held) return true;
  }
  return false;
}

bool ChainSolver::SlackStretched(const View chain) const {
  if (!_anySlack) return false;
  const int m = chain.elements;
  const float* active = _active.data();
  const float* w = _w.data();
  const Int4 lanes{0, 1, 2, 3};
  size_t run = 0;
  for (int k = 1; k <= m; k += 4) {
    Mask4 slack = Load4(active + k) == Float4{};
    if (k + 3 > m) slack &= (lanes + k) <= m;
    if (!Any4(slack)) continue;
    for (int lane = 0; lane < 4; ++lane) {
      if (!slack[lane]) continue;
      const int e = k + lane - 1;  // element e joins particles e and e + 1
      if (w[e] + w[e + 1] <= 0.0f) continue;
      while (run < _held.size() && _held[run].second <= e) ++run;
      if (run < _held.size() && _held[run].first <= e) continue;  // held straight
      const float* a = chain.positions + 3 * chain.particles[e];
      const float* b = chain.positions + 3 * chain.particles[e + 1];
      const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
      const float rest = chain.restLengths[e] * (1.0f + kSlackRecheck);
      if (dx * dx + dy * dy + dz * dz > rest * rest) return true;
    }
  }
  return false;
}

// Couple's lanes for particles k..k+3: the off-diagonals -w_k n_{k-1}.n_k of the elements
// k-1 and k that meet at particle k, and the split of its inverse mass. With
// kCheckBending, returns the inner particles that stray beyond the limit (squared) from
// the line through their neighbours. kInner: all four are inner particles (k + 3 < m).
template <bool kCheckBending, bool kInner>
[[gnu::always_inline]] inline Mask4 ChainSolver::CoupleBlock(int m, int k, Float4 bendLimit) {
  const float* w = _w.data();
  const float* nx = _nx.data();
  const float* ny = _ny.data();
  const float* nz = _nz.data();
  const float* active = _active.data();
  const float* pull = _pull.data();
  const Float4 one = Splat4(1.0f), half = Splat4(0.5f), tiny = Splat4(1e-6f);
  const Int4 lanes{0, 1, 2, 3};
  const Float4 dot = Load4(nx + k) * Load4(nx + k + 1) + Load4(ny + k) * Load4(ny + k + 1) +
                     Load4(nz + k) * Load4(nz + k + 1);
  const Float4 wk = Load4(w + k);
  const Float4 both = Load4(active + k) * Load4(active + k + 1);
  // Particle k's inverse mass split along the bisector t of its elements (w) and across
  // it (w s, see Stiffen); with cos^2 of the half angle c2 = (1 + dot) / 2 an element
  // sees w (c2 + s (1 - c2)) of it, and the two elements couple through
  // w (c2 - s (1 - c2)), which is w dot for s = 1.
  Mask4 inner = (both > Float4{}) & ((one + dot) > tiny);
  if constexpr (!kInner) inner &= (lanes + k) < m;
  const Float4 soft =
      Select4(inner, one / (one + wk * (Load4(pull + k) + Load4(pull + k + 1))), one);
  const Float4 c2 = (one + dot) * half;
  Store4(_along.data() + k, wk * (c2 + soft * (one - c2)));
  Store4(_alongRight.data() + k, wk * (c2 + soft * (one - c2)));
  Store4(_side.data() + k, soft);
  Store4(_upper.data() + k, -wk * (c2 - soft * (one - c2)) * both);
  if constexpr (!kCheckBending) {
    return Mask4{};
  } else {
    // Distance of particle k from the line through its neighbours: |e1 x e2| / |e1 + e2|
    // for element vectors e1, e2 of lengths a, b; squared and cross-multiplied.
    const Float4 a = Load4(_length.data() + k), b = Load4(_length.data() + k + 1);
    const Float4 ab = a * b;
    Mask4 over = ab * ab * (one - dot * dot) > bendLimit * (a * a + b * b + Splat4(2.0f) * ab * dot);
    if (!kInner && k + 3 >= m) over &= (lanes + k) < m;  // particle m is an end
    return over;
  }
}

// Couple's lanes from particle k on: the first particle beyond the bending limit, or -1
// (the rest is then left undone); then FinishCouple.
template <bool kCheckBending>
int ChainSolver::CoupleLanes(int m, int k, Float4 bendLimit) {
  for (; k <= m; k += 4) {
    const Mask4 over = CoupleBlock<kCheckBending, false>(m, k, bendLimit);
    if (kCheckBending && Any4(over)) return k + FirstLane(over);
  }
  FinishCouple(m);
  return -1;
}

// Per lane block of particles j..j+3, the elements j-1..j+2 that end in them: unit
// directions, lengths and residuals; with lambdas, also their stiffness (see Stiffen),
// in the same pass. With coupling (from 0 only), the pass also does Couple's lanes two
// blocks behind, on what it has just stored, and returns Couple's first particle beyond
// bendingLimit, or -1; what Couple does after its lanes is then left to FinishCouple.
int ChainSolver::Prepare(const View chain, int from, const float* lambdas, bool coupling,
                         float bendingLimit) {
  const float limit = bendingLimit * bendingLimit;
  const bool check = bendingLimit < std::numeric_limits<float>::infinity();
  if (!coupling) {
    return lambdas != nullptr ? PrepareLanes<true, false, false>(chain, from, lambdas, limit)
                              : PrepareLanes<false, false, false>(chain, from, lambdas, limit);
  }
  if (lambdas != nullptr) {
    return check ? PrepareLanes<true, true, true>(chain, from, lambdas, limit)
                 : PrepareLanes<true, true, false>(chain, from, lambdas, limit);
  }
  return check ? PrepareLanes<false, true, true>(chain, from, lambdas, limit)
               : PrepareLanes<false, true, false>(chain, from, lambdas, limit);
}

// Prepare's pass, its choices fixed at compile time: they would otherwise hold registers
// in every block.
template <bool kStiffen, bool kCouple, bool kCheckBending>
int ChainSolver::PrepareLanes(const View chain, int from, const float* lambdas, float bendingLimit) {
  _touchFramesValid = false;
  const int m = chain.elements;
  float* w = _w.data();
  float* lengths = _length.data();
  float* nx = _nx.data();
  float* ny = _ny.data();
  float* nz = _nz.data();
  float* residual = _residual.data();
  float* active = _active.data();
  float* pull = _pull.data();

  // The particles of the block before.
  Float4 px, py, pz, pw;
  if (from > 0) {
    LoadBlock(chain, from - 4, px, py, pz, pw);
  } else {
    // A unit element before the chain keeps the first lanes valid; it is cleared below.
    LoadBlock(chain, 0, px, py, pz, pw);
    px = Splat4(px[0] - 1.0f);
    py = Splat4(py[0]);
    pz = Splat4(pz[0]);
    pw = Float4{};
  }

  const Float4 tiny = Splat4(1e-9f);
  const Float4 one = Splat4(1.0f);
  const Float4 taut = Splat4(1.0f - kSlackFraction);
  const Float4 least = Splat4(1e-6f);
  const Int4 lanes{0, 1, 2, 3};
  Mask4 slack{};
  Int4 fixed{};  // counts, a mask lane being -1
  Float4 shortest = Splat4(std::numeric_limits<float>::infinity());
  // Blocks whose elements all exist and none is among the last m % 4 (see Stiffness):
  // no lane needs a mask there.
  const int inner = m / 4 * 4 - 2;
  const Float4 bendLimit = Splat4(bendingLimit);
  int first = -1;
  int coupled = 1;  // Couple's next block
  int j = from;
  // A consecutive chain's inner blocks load as whole lanes from its first slot on.
  const float* slots = chain.positions + 3 * chain.particles[0];
  const float* slotMasses = chain.inverseMasses + chain.particles[0];
  auto block = [&]<bool kEdge, bool kConsecutive>(int j) __attribute__((always_inline)) {
    Float4 x, y, z, wj;
    if constexpr (kConsecutive) {
      LoadTriples4(slots + 3 * j, x, y, z);
      wj = Load4(slotMasses + j);
    } else {
      LoadBlock(chain, j, x, y, z, wj);
    }
    // Particles j-1..j+2.
    const Float4 dx = x - Previous4(px, x), dy = y - Previous4(py, y), dz = z - Previous4(pz, z);
    const Float4 length = Sqrt4(dx * dx + dy * dy + dz * dz);
    const Mask4 valid = length > tiny;
    // Divided, not scaled by a reciprocal: equal directions then round equally (a
    // collinear chain gets exact unit normals), which the update relies on.
    const Float4 safe = Select4(valid, length, one);
    Store4(nx + j, Select4(valid, dx / safe, Float4{}));
    Store4(ny + j, Select4(valid, dy / safe, Float4{}));
    Store4(nz + j, Select4(valid, dz / safe, Float4{}));
    Store4(lengths + j, length);
    // A slack element, or one between two fixed particles, keeps a zero impulse: zero
    // residual and no coupling to its neighbours.
    const Float4 rest = kEdge && !(j >= 1 && j + 2 < m) ? EdgeRest(chain, j) : Load4(chain.restLengths + j - 1);
    shortest = Select4(rest < shortest, rest, shortest);
    const Mask4 movable = (Previous4(pw, wj) + wj) > Float4{};
    const Mask4 taking = movable & (length >= rest * taut);
    Store4(residual + j, Select4(taking, rest - length, Float4{}));
    Store4(active + j, Select4(taking, one, Float4{}));
    Store4(w + j, wj);
    if constexpr (kEdge) {
      // Elements j - 1 .. j + 2 that exist, and particles j .. j + 3.
      const Mask4 elements = ((lanes + (j - 1)) >= Int4{}) & ((lanes + (j - 1)) < m);
      slack |= elements & movable & ~taking;
      fixed -= (wj == Float4{}) & ((lanes + j) <= m);
      if constexpr (kStiffen) Store4(pull + j, Stiffness(lambdas, m, j, length, elements));
    } else {
      slack |= movable & ~taking;
      fixed -= wj == Float4{};
      if constexpr (kStiffen) {
        Store4(pull + j, Max4(-Load4(lambdas + j - 1), Float4{}) / Max4(length, least));
      }
    }
    px = x;
    py = y;
    pz = z;
    pw = wj;
  };
  // Couple's block k reads entries k..k+4, stored a block before the last one; its
  // particles are inner ones (k + 3 < m).
  auto couple = [&](int j) __attribute__((always_inline)) {
    if (!kCouple || first >= 0 || j < coupled + 7) return;
    const Mask4 over = CoupleBlock<kCheckBending, true>(m, coupled, bendLimit);
    if (kCheckBending && Any4(over)) first = coupled + FirstLane(over);
    coupled += 4;
  };
  // The edge blocks before and after the inner ones, which go without calls (the edges'
  // lane loads are one) and so keep their values in registers.
  for (; j <= m && (j < 4 || j >= inner); j += 4) {
    block.template operator()<true, false>(j);
    couple(j);
  }
  if (chain.consecutive) {
    for (; j < inner; j += 4) {
      block.template operator()<false, true>(j);
      couple(j);
    }
  } else {
    for (; j < inner; j += 4) {
      block.template operator()<false, false>(j);
      couple(j);
    }
  }
  for (; j <= m; j += 4) {
    block.template operator()<true, false>(j);
    couple(j);
  }
  if (from == 0) {
    _touching.clear();
    if (chain.normals != nullptr) {
      for (int k = 0; k <= m; ++k) {
        const float* c = chain.normals + 3 * chain.particles[k];
        _loose[k] = 1.0f;
        if ((c[0] != 0.0f || c[1] != 0.0f || c[2] != 0.0f) && _w[k] > 0.0f) {
          _cx[k] = c[0];
          _cy[k] = c[1];
          _cz[k] = c[2];
          _loose[k] = 0.0f;
          _touching.push_back(k);
        }
      }
    } else if (_looseSet < m + 4) {
      std::fill(_loose.begin(), _loose.begin() + m + 5, 1.0f);
    }
    _looseSet = chain.normals != nullptr ? 0 : std::max(_looseSet, m + 4);
  }
  if (from == 0) {
    _fixedParticles = 0;
    _anySlack = false;
    _shortestRest = std::numeric_limits<float>::infinity();
  }
  _shortestRest = std::min({_shortestRest, shortest[0], shortest[1], shortest[2], shortest[3]});
  _fixedParticles += fixed[0] + fixed[1] + fixed[2] + fixed[3];
  _anySlack = _anySlack || Any4(slack);
  nx[0] = ny[0] = nz[0] = lengths[0] = active[0] = 0.0f;
  // The update reads directions up to element m + 3.
  for (int k = j; k <= m + 4; ++k) {
    nx[k] = lengths[k] = 1.0f;
    ny[k] = nz[k] = active[k] = 0.0f;
    if (kStiffen) pull[k] = 0.0f;
  }
  if (!kCouple) return -1;
  _along[0] = _alongRight[0] = w[0];
  _side[0] = 1.0f;
  if (first >= 0) return first;
  return CoupleLanes<kCheckBending>(m, coupled, bendLimit);
}

// Geometric stiffness (Andrews, Teichmann and Kry 2017, "Geometric Stiffness for
// Real-time Constrained Multibody Dynamics"). The linearised solve does not see that a
// tension T pulls a bent particle sideways with a stiffness T / l per element: once the
// tension impulse |lambda| = T h^2 exceeds half an element's length times the particle's
// mass, the solve overshoots sideways further every substep, and a heavy load swinging on
// light particles, or a rope held nearly straight, shakes itself apart. Across the
// bisector of its elements each particle therefore moves as if its mass were
// m + sum |lambda| / l (with the lambdas of the substep before), w s with
// s = 1 / (1 + w sum |lambda| / l); along the rope it keeps w, so a straight rope (a
// hanging load) is solved exactly as before. Stored per element k at k + 1: |lambda| / l.
//
// |lambda| / l of elements j-1..j+2, l their lengths; 0 outside the chain. Worked out as it
// always was, four elements at a time from element 0 and one at a time for the last
// m % 4 (the two forms part only on -0 and NaN), so that results stay as they were.
[[gnu::always_inline]] inline Float4 ChainSolver::Stiffness(const float* lambdas, int m, int j, Float4 length, Mask4 elements) {
  Float4 lambda{};
  if (j >= 1 && j + 2 < m) {
    lambda = Load4(lambdas + j - 1);
  } else {
    for (int lane = 0; lane < 4; ++lane) {
      if (elements[lane]) lambda[lane] = lambdas[j - 1 + lane];
    }
  }
  const Float4 least = Splat4(1e-6f);
  const Float4 negated = -lambda;
  const Int4 lanes{0, 1, 2, 3};
  const Mask4 last = (lanes + (j - 1)) >= (m / 4 * 4);
  const Float4 tension = Select4(last, Select4(negated < Float4{}, Float4{}, negated), Max4(negated, Float4{}));
  const Float4 safe = Select4(last, Select4(length < least, least, length), Max4(length, least));
  return Select4(elements, tension / safe, Float4{});
}

// A rope between two fixed particles that is no longer than the line between them
// cannot reach its length: no motion of the particles between shortens it. The
// linearised solve would throw them sideways trying, and even a rope a hair longer than
// the line would need a tension whose sideways pull one linear solve per substep
// overshoots. There the ends win: the run is laid on the line and left out of the
// solve (its inner particles touch nothing else). Taut, straight and still; nothing is
// added to it. A run resting on surfaces on its way (over a box) is held so on the
// shortest path through its resting particles (see Straighten). Returns whether a run
// was held.
bool ChainSolver::LetEndsWin(const View chain) {
  if (_fixedParticles < 2) return false;
  const int m = chain.elements;
  const float* w = _w.data();
  int fixedBefore = -1;
  bool straight = false;
  for (int j = 0; j <= m; j += 4) {
    const Mask4 fixed = Load4(w + j) == Float4{};
    if (!Any4(fixed)) continue;
    for (int lane = 0; lane < 4 && j + lane <= m; ++lane) {
      if (!fixed[lane]) continue;
      const int k = j + lane;
      if (fixedBefore >= 0 && k - fixedBefore >= 2) straight = Straighten(chain, fixedBefore, k) || straight;
      fixedBefore = k;
    }
  }
  return straight;
}

bool ChainSolver::Straighten(const View chain, int from, int to) {
  // The shortest path the run can take: the line between its ends, or, with particles
  // resting on surfaces between them, the polyline through those (a rope over a box's
  // edges). A rope no longer than that path is blocked: shortening it would need the
  // particles at the edges to move into the surfaces, which the linearised solve sees as
  // free motion along them; it throws the rope about and then apart. Its ends win too.
  // Only particles that the rope presses into their surface more than along it bend the
  // path (an edge); on a flat run the rope would slide, and it is solved as usual.
  const bool touching = !_touching.empty();
  auto bends = [&](int k) {
    if (!touching || _loose[k] != 0.0f) return false;
    // The rope's pull on particle k: n_k - n_{k-1}, elements k-1 and k stored at k and k + 1.
    const float px = _nx[k + 1] - _nx[k], py = _ny[k + 1] - _ny[k], pz = _nz[k + 1] - _nz[k];
    const float into = -(px * _cx[k] + py * _cy[k] + pz * _cz[k]);
    return into > 0.0f && into * into >= kEdgeBend * kEdgeBend * (px * px + py * py + pz * pz);
  };
  const float* a = chain.positions + 3 * chain.particles[from];
  float path = 0.0f;
  int waypoint = from, waypoints = 0;
  for (int k = from + 1; k <= to; ++k) {
    if (k < to && !bends(k)) continue;
    const float* p = chain.positions + 3 * chain.particles[waypoint];
    const float* q = chain.positions + 3 * chain.particles[k];
    const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
    path += std::sqrt(dx * dx + dy * dy + dz * dz);
    waypoint = k;
    waypoints += k < to;
  }
  float rest = 0.0f;
  for (int k = from; k < to; ++k) rest += chain.restLengths[k];
  const float allowance = waypoints > 0 ? kBlockedAllowance : kStraightAllowance;
  if (!(path * (1.0f + allowance) >= rest) || rest <= 0.0f) return false;
  float* residual = _residual.data();
  float* active = _active.data();
  for (int k = from; k < to; ++k) {
    residual[k + 1] = 0.0f;
    active[k + 1] = 0.0f;
  }
  _held.emplace_back(from, to);
  // Each leg between waypoints spaced in proportion to its rest lengths, as a rope
  // stretched evenly by its ends; the positions at the start of the substep likewise
  // between the waypoints' own, so that the run's velocity is theirs interpolated and
  // nothing else. The particles at edges stay where the substep found them: a held run
  // carries no tension to keep them there, and left to their own motion they slid on
  // over the edges after the rope had stopped.
  int start = from;
  for (int end = from + 1; end <= to; ++end) {
    if (end < to && !bends(end)) continue;
    if (end < to && chain.previous != nullptr) {
      float* p = chain.positions + 3 * chain.particles[end];
      const float* q = chain.previous + 3 * chain.particles[end];
      for (int c = 0; c < 3; ++c) p[c] = q[c];
    }
    a = chain.positions + 3 * chain.particles[start];
    const float* b = chain.positions + 3 * chain.particles[end];
    const float* pa = chain.previous != nullptr ? chain.previous + 3 * chain.particles[start] : nullptr;
    const float* pb = chain.previous != nullptr ? chain.previous + 3 * chain.particles[end] : nullptr;
    float leg = 0.0f;
    for (int k = start; k < end; ++k) leg += chain.restLengths[k];
    float along = 0.0f;
    for (int k = start + 1; k < end; ++k) {
      along += chain.restLengths[k - 1];
      const float t = along / leg;
      float* p = chain.positions + 3 * chain.particles[k];
      for (int c = 0; c < 3; ++c) p[c] = a[c] + (b[c] - a[c]) * t;
      if (pa == nullptr) continue;
      float* q = chain.previous + 3 * chain.particles[k];
      for (int c = 0; c < 3; ++c) q[c] = pa[c] + (pb[c] - pa[c]) * t;
    }
    start = end;
  }
  return true;
}

// Leaves out the short elements whose impulse pushes (a positive lambda): returns
// whether there were any.
bool ChainSolver::DropPushing(int m) {
  if (!_pushing) return false;
  const double* lambda = _lambda.data();
  float* residual = _residual.data();
  float* active = _active.data();
  bool any = false;
  for (int k = 1; k <= m; ++k) {
    // Only elements shorter than their rest length: a stretched one left out would
    // stretch on unchecked.
    if (lambda[k] > 0.0 && active[k] != 0.0f && residual[k] > 0.0f) {
      active[k] = 0.0f;
      residual[k] = 0.0f;
      any = true;
      _anySlack = true;
    }
  }
  // The split of the inverse masses beside a dropped element changes (see Couple).
  if (any) _touchFramesValid = false;
  return any;
}

// Off-diagonals and inverse mass splits of every particle (see CoupleBlock). Returns the
// first inner particle that strays beyond bendingLimit from the line through its
// neighbours, or -1 (the rest is then left undone).
int ChainSolver::Couple(int m, float bendingLimit) {
  _along[0] = _alongRight[0] = _w[0];
  _side[0] = 1.0f;
  const Float4 bendLimit = Splat4(bendingLimit * bendingLimit);
  if (bendingLimit < std::numeric_limits<float>::infinity()) return CoupleLanes<true>(m, 1, bendLimit);
  return CoupleLanes<false>(m, 1, bendLimit);
}

void ChainSolver::FinishCouple(int m) {
  _upper[m] = 0.0f;
  _alongRight[m] = 0.0f;
  if (!_touchFramesValid) {
    // A touching particle's projection depends on the directions and the split of its
    // inverse mass only, which stay until the next Prepare: worked out once, then read
    // by every coupling, and by the update, of the solve.
    const TouchArrays arrays{_nx.data(), _ny.data(), _nz.data(), _cx.data(), _cy.data(),
                             _cz.data(), _w.data(), _side.data()};
    _touchFrames.resize(_touching.size() * kTouchFloats);
    for (size_t i = 0; i < _touching.size(); ++i) {
      const Touch touch = Projected(arrays, m, _touching[i]);
      float* f = &_touchFrames[i * kTouchFloats];
      std::memcpy(f, &touch, sizeof touch);
      const Vec wb = touch.Apply(touch.after);
      f[kTouchAlong] = Dot(touch.before, touch.Apply(touch.before));
      f[kTouchAlong + 1] = Dot(touch.after, wb);
      f[kTouchAlong + 2] = -Dot(touch.before, wb);
    }
    _touchFramesValid = true;
  }
  for (size_t i = 0; i < _touching.size(); ++i) CoupleTouching(m, _touching[i], i);
}

void ChainSolver::CoupleTouching(int m, int k, size_t frame) {
  const float* f = &_touchFrames[frame * kTouchFloats];
  _along[k] = f[kTouchAlong];
  _alongRight[k] = f[kTouchAlong + 1];
  if (k >= 1 && k < m) _upper[k] = f[kTouchAlong + 2] * (_active[k] * _active[k + 1]);
}

namespace {

// Distance of p from the segment a-b (the nearest point of the line, clamped to it), and
// where on it the nearest point lies; distance 0 when a and b coincide.
struct LineOffset {
  float ox, oy, oz, t, distance;
};
[[gnu::always_inline]] inline LineOffset OffsetFromLine(const float* a, const float* p, const float* b) {
  const float cx = b[0] - a[0], cy = b[1] - a[1], cz = b[2] - a[2];
  const float chordSquared = cx * cx + cy * cy + cz * cz;
  if (chordSquared <= 1e-12f) return {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  const float t = std::clamp(((p[0] - a[0]) * cx + (p[1] - a[1]) * cy + (p[2] - a[2]) * cz) /
                                 chordSquared,
                             0.0f, 1.0f);
  const float ox = p[0] - a[0] - cx * t, oy = p[1] - a[1] - cy * t, oz = p[2] - a[2] - cz * t;
  return {ox, oy, oz, t, std::sqrt(ox * ox + oy * oy + oz * oz)};
}

}  // namespace

// Bending limit: each inner particle stays within `limit` of the line through its two
// neighbours, C = |p - q| - limit <= 0 with q the nearest point of that line; the
// gradients are u for p and -(1 - t) u, -t u for the neighbours, u the unit offset and t
// where q lies between them. The distance from the line, unlike the offset from the
// centroid of the three, is zero on any straight run, whatever its element lengths (the
// element at a winch is longer or shorter than the rest). A Gauss-Seidel pass, so it
// runs one particle at a time, from the first one that Couple found beyond the limit.
//
// The limit takes back what the substep's motion bent beyond it, and closes a bend that
// was already beyond it (a rope pushed together end on folds through a kink) by at
// most _bendingStep per substep: corrected at once, such a kink throws its particles
// at many times the speed of the ends.
void ChainSolver::SolveBending(const View& chain, int first, float limit) {
  const int m = chain.elements;
  const float* w = _w.data();
  for (int v = first; v <= m - 1; ++v) {
    float* a = chain.positions + 3 * chain.particles[v - 1];
    float* b = chain.positions + 3 * chain.particles[v + 1];
    float* p = chain.positions + 3 * chain.particles[v];
    const LineOffset now = OffsetFromLine(a, p, b);
    if (now.distance <= limit) continue;
    float target = limit;
    if (chain.previous != nullptr) {
      const float* pa = chain.previous + 3 * chain.particles[v - 1];
      const float* pb = chain.previous + 3 * chain.particles[v + 1];
      const float* pp = chain.previous + 3 * chain.particles[v];
      const float before = OffsetFromLine(pa, pp, pb).distance;
      if (before > limit) target = std::max(limit, std::min(now.distance, before) - _bendingStep);
    }
    if (now.distance <= target) continue;
    const float t = now.t, ta = 1.0f - t;
    const float wa = w[v - 1], wb = w[v + 1], wv = w[v];
    const float total = wv + wa * ta * ta + wb * t * t;
    if (total <= 0.0f) continue;
    const float lambda = (now.distance - target) / (total * now.distance);  // per unit of offset
    for (int c = 0; c < 3; ++c) {
      const float o = c == 0 ? now.ox : (c == 1 ? now.oy : now.oz);
      p[c] -= o * lambda * wv;
      a[c] += o * lambda * wa * ta;
      b[c] += o * lambda * wb * t;
    }
  }
}

// Thomas sweep over the elements (row i is element i), from both ends towards the
// middle at once, the two eliminations in the two lanes of a double vector.
//
// Eliminating down to row i leaves p_i l_i + c_i l_{i+1} = y_i. The pivots follow
// p_i = d_i - c_{i-1}^2 / p_{i-1}, whose division would be the critical path; the
// sweep carries the determinants P_i = p_i P_{i-1} = d_i P_{i-1} - c_{i-1}^2 P_{i-2}
// and Q_i = y_i P_{i-1} = r_i P_{i-1} - c_{i-1} Q_{i-1} instead, which need none, and
// keeps y/p = Q_i / P_i and c/p = c_i P_{i-1} / P_i for the back substitution, their
// divisions off the recurrence's critical path. The bottom lane
// eliminates upwards the same way. Powers of two rescale P and Q exactly.
// A pivot is zero only where both ends are fixed; clamping it keeps the arithmetic
// finite, and such a row couples to nothing (its off-diagonals are zero too).
void ChainSolver::Sweep(int m, float compliance) {
  const float* left = _along.data();    // a particle's share in the element before it
  const float* right = _alongRight.data();  // and in the element after it
  const float* c = _upper.data() + 1;  // c[i] couples rows i and i + 1
  const float* r = _residual.data() + 1;
  Double2* eliminated = _eliminated.data();
  Double2* carried = _carried.data();
  const double alpha = compliance;
  const int bottomRows = m / 2;
  const int topRows = m - bottomRows;  // rows 0..topRows-1 from the top, the rest upwards

  const Double2 tiny{kTinyPivot, kTinyPivot}, alpha2{alpha, alpha};
  const Double2 floor2{kPivotFloor, kPivotFloor};
  Double2 pivots{1.0, 1.0}, before{0.0, 0.0}, q{0.0, 0.0}, back{0.0, 0.0};
  // Row s has particles s and s + 1 at the top, m - s - 1 and m - s at the bottom.
  Double2 near{right[0], left[m]};
  int s = 0;
  auto row = [&](int s) __attribute__((always_inline)) {
    const int e = m - 1 - s;
    const Double2 far{left[s + 1], right[e]};
    const Double2 d = near + far + alpha2;
    const Double2 forward{c[s], c[e - 1]};
    const Double2 rhs{r[s], r[e]};
    const Double2 next = Max2(d * pivots - back * back * before, (floor2 * d + tiny) * pivots);
    q = rhs * pivots - back * q;
    // y / p and c / p of the row for the back substitution, divided here: the divider is
    // idle while the recurrence waits on its own latency.
    const Double2 inverse = 1.0 / next;
    eliminated[s] = q * inverse;
    carried[s] = (forward * pivots) * inverse;
    before = pivots;
    pivots = next;
    back = forward;
    near = Double2{right[s + 1], left[e]};
  };
  for (; s + kRescaleRows <= bottomRows;) {
    for (int k = 0; k < kRescaleRows; ++k, ++s) row(s);
    const Double2 scale = InverseBinaryScale2(pivots);
    pivots *= scale;
    before *= scale;
    q *= scale;
  }
  for (; s < bottomRows; ++s) row(s);
  double topPivots = pivots[0], topBefore = before[0], topQ = q[0];
  if (topRows > bottomRows) {
    // Odd count: the top has one row more, the middle one.
    const double d = static_cast<double>(right[s]) + left[s + 1] + alpha;
    const double next = std::max(d * topPivots - back[0] * back[0] * topBefore,
                                 (kPivotFloor * d + kTinyPivot) * topPivots);
    topQ = r[s] * topPivots - back[0] * topQ;
    topBefore = topPivots;
    topPivots = next;
  }

  // Rows topRows - 1 and topRows meet: p l_k + c l_{k+1} = y and c l_k + q l_{k+1} = z.
  const double topPivot = topPivots / topBefore, topGain = topQ / topBefore;
  double middle = 0.0, below = 0.0;
  if (bottomRows == 0) {
    middle = topGain / topPivot;
  } else {
    const double bottomPivot = pivots[1] / before[1], bottomGain = q[1] / before[1];
    const double coupling = c[topRows - 1];
    const double determinant = std::max(topPivot * bottomPivot - coupling * coupling,
                                        kPivotFloor * topPivot * bottomPivot);
    if (determinant > kTinyPivot * kTinyPivot) {
      middle = (topGain * bottomPivot - coupling * bottomGain) / determinant;
      below = (topPivot * bottomGain - coupling * topGain) / determinant;
    } else {
      // A fixed particle between the two rows decouples them.
      middle = topPivot > kTinyPivot ? topGain / topPivot : 0.0;
      below = bottomPivot > kTinyPivot ? bottomGain / bottomPivot : 0.0;
    }
  }

  // Substitute back outwards from the middle, both halves in the two lanes.
  double* lambda = _lambda.data();
  lambda[0] = 0.0;
  for (int k = m + 1; k <= m + 8; ++k) lambda[k] = 0.0;
  lambda[topRows] = middle;
  // Whether any impulse pushes, for DropPushing, gathered as the impulses are made.
  _pushing = middle > 0.0;
  if (bottomRows == 0) return;
  lambda[topRows + 1] = below;
  _pushing = _pushing || below > 0.0;
  // y / p and c / p of row s, from the sweep.
  Double2 gain, ratio;
  auto divide = [&](int s) __attribute__((always_inline)) {
    gain = eliminated[s];
    ratio = carried[s];
  };
  Double2 previous{middle, below};
  s = bottomRows - 1;
  if (topRows > bottomRows) {
    divide(s);
    previous[0] = gain[0] - ratio[0] * middle;
    lambda[s + 1] = previous[0];
    _pushing = _pushing || previous[0] > 0.0;
  }
  if (--s < 0) return;
  // l_s = g_s - r_s l_{s+1} = (g_s - r_s g_{s+1}) + r_s r_{s+1} l_{s+2}: two chains, of
  // even and odd rows, that advance side by side at half the latency.
  divide(s);
  Double2 later = previous;
  previous = gain - ratio * previous;
  lambda[s + 1] = previous[0];
  lambda[m - s] = previous[1];
  Double2 largest = previous;
  for (--s; s >= 0; --s) {
    const Double2 laterGain = gain, laterRatio = ratio;
    divide(s);
    const Double2 value = (gain - ratio * laterGain) + ratio * laterRatio * later;
    later = previous;
    previous = value;
    lambda[s + 1] = value[0];
    lambda[m - s] = value[1];
    largest = Max2(largest, value);
  }
  _pushing = _pushing || largest[0] > 0.0 || largest[1] > 0.0;
}

// dx_j = w_j (lambda_{j-1} n_{j-1} - lambda_j n_j), with element j stored at j + 1,
// taken as w_j ((lambda_{j-1} - lambda_j) n_{j-1} + lambda_j (n_{j-1} - n_j)): under a
// large tension the two products nearly cancel on a light particle, so their
// difference is formed in double first and float rounds only what is left.
void ChainSolver::Update(const View chain, std::span<float> lambdas, bool accumulate) {
  if (_touching.empty()) {
    accumulate ? UpdateLanes<true, false>(chain, lambdas) : UpdateLanes<false, false>(chain, lambdas);
  } else {
    accumulate ? UpdateLanes<true, true>(chain, lambdas) : UpdateLanes<false, true>(chain, lambdas);
  }
  MoveTouching(chain);
}

// Update's pass, told whether it adds to the lambdas and whether any particle touches a
// surface (the others are all loose then).
template <bool kAccumulate, bool kTouching>
void ChainSolver::UpdateLanes(const View chain, std::span<float> lambdas) {
  constexpr bool accumulate = kAccumulate;
  const int m = chain.elements;
  const float* w = _w.data();
  const float* side = _side.data();
  const Float4 one = Splat4(1.0f), tiny = Splat4(1e-6f);
  const double* lambda = _lambda.data();
  const float* nx = _nx.data();
  const float* ny = _ny.data();
  const float* nz = _nz.data();
  const float* loose = _loose.data();
  const float cap = kLargestSolveMove * _shortestRest;
  const Float4 cap2 = Splat4(cap * cap);
  Float4 largest{};
  float* slots = chain.positions + 3 * chain.particles[0];
  // kInner: particles j..j+3 and elements j..j+3 all exist, and with kConsecutive the
  // particles are consecutive slots.
  auto block = [&]<bool kInner, bool kConsecutive>(int j) __attribute__((always_inline)) {
    // Impulses that would still push after the active-set rounds are cut to zero.
    const Double2 zero{0.0, 0.0};
    const Double2 in0 = Min2(Load2(lambda + j), zero), in1 = Min2(Load2(lambda + j + 2), zero);
    const Double2 out0 = Min2(Load2(lambda + j + 1), zero), out1 = Min2(Load2(lambda + j + 3), zero);
    const Float4 out = ToFloat4(out0, out1);
    const Float4 d = ToFloat4(in0 - out0, in1 - out1);
    if (kInner || j + 3 < m) {
      Store4(lambdas.data() + j, accumulate ? Load4(lambdas.data() + j) + out : out);
    } else {
      // Lanes through memory here only, not in every block (see below).
      float o[4];
      Store4(o, out);
      for (int lane = 0; lane < 4 && j + lane < m; ++lane) {
        lambdas[j + lane] = accumulate ? lambdas[j + lane] + o[lane] : o[lane];
      }
    }
    const Float4 wj = Load4(w + j), soft = Load4(side + j);
    const Float4 px = Load4(nx + j), py = Load4(ny + j), pz = Load4(nz + j);
    const Float4 qx = Load4(nx + j + 1), qy = Load4(ny + j + 1), qz = Load4(nz + j + 1);
    const Float4 vx = d * px + out * (px - qx);
    const Float4 vy = d * py + out * (py - qy);
    const Float4 vz = d * pz + out * (pz - qz);
    // Along the bisector u = n_{j-1} + n_j the full w, across it w s (see Stiffen):
    // w (s v + (1 - s) (v.u) u / |u|^2).
    const Float4 ux = px + qx, uy = py + qy, uz = pz + qz;
    const Float4 uu = ux * ux + uy * uy + uz * uz;
    const Float4 toward = Select4(uu > tiny, (one - soft) * (vx * ux + vy * uy + vz * uz) /
                                                 Select4(uu > tiny, uu, one),
                                  Float4{});
    Float4 dx = wj * (soft * vx + toward * ux);
    Float4 dy = wj * (soft * vy + toward * uy);
    Float4 dz = wj * (soft * vz + toward * uz);
    if constexpr (kTouching) {
      // Touching particles move in MoveTouching.
      const Float4 free = Load4(loose + j);
      dx = dx * free;
      dy = dy * free;
      dz = dz * free;
    }
    Float4 move2 = dx * dx + dy * dy + dz * dz;
    if (const Mask4 over = move2 > cap2; Any4(over)) {
      // In whole lanes: picking single lanes would keep dx, dy and dz in memory for
      // every block.
      const Float4 k = Splat4(cap) / Sqrt4(Select4(over, move2, one));
      dx = Select4(over, dx * k, dx);
      dy = Select4(over, dy * k, dy);
      dz = Select4(over, dz * k, dz);
      move2 = dx * dx + dy * dy + dz * dz;
    }
    largest = Max4(largest, move2);
    if (kConsecutive) {
      AddTriples4(slots + 3 * j, dx, dy, dz);
      return;
    }
    if (j + 3 <= m && (chain.consecutive || Consecutive(chain.particles, j))) {
      AddTriples4(chain.positions + 3 * chain.particles[j], dx, dy, dz);
      return;
    }
    // Single lanes picked by a variable index go through memory: only on this path.
    float ex[4], ey[4], ez[4];
    Store4(ex, dx);
    Store4(ey, dy);
    Store4(ez, dz);
    for (int lane = 0; lane < 4 && j + lane <= m; ++lane) {
      float* p = chain.positions + 3 * chain.particles[j + lane];
      p[0] += ex[lane];
      p[1] += ey[lane];
      p[2] += ez[lane];
    }
  };
  int j = 0;
  if (chain.consecutive) {
    for (; j + 3 < m; j += 4) block.template operator()<true, true>(j);
  }
  for (; j <= m; j += 4) block.template operator()<false, false>(j);
  _largestMove = std::sqrt(std::max({largest[0], largest[1], largest[2], largest[3]}));
}

void ChainSolver::MoveTouching(const View chain) {
  const int m = chain.elements;
  const TouchArrays arrays{_nx.data(), _ny.data(), _nz.data(), _cx.data(), _cy.data(),
                           _cz.data(), _w.data(), _side.data()};
  for (size_t i = 0; i < _touching.size(); ++i) {
    const int k = _touching[i];
    Touch touch;
    if (_touchFramesValid) {
      std::memcpy(&touch, &_touchFrames[i * kTouchFloats], sizeof touch);
    } else {
      touch = Projected(arrays, m, k);
    }
    Vec d = touch.Apply(PulledBy(arrays, m, k, _lambda.data()));
    // Held to the same farthest move as the free particles (see Update).
    const float cap = kLargestSolveMove * _shortestRest;
    if (const float move2 = Dot(d, d); move2 > cap * cap) d = Scale(d, cap / std::sqrt(move2));
    float* p = chain.positions + 3 * chain.particles[k];
    p[0] += d.x;
    p[1] += d.y;
    p[2] += d.z;
    _largestMove = std::max(_largestMove, std::sqrt(Dot(d, d)));
  }
}

}  // namespace airlift
