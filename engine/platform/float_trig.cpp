#include "engine/platform/float_trig.h"

#include <cmath>
#include <cstdint>

#include "engine/platform/portable.h"

namespace airlift {
namespace {

constexpr uint32_t kSign = 0x80000000u;
constexpr uint32_t kOne = 0x3f800000u;   // 1.0f
constexpr uint32_t kHalf = 0x3f000000u;  // 0.5f

// The upper 12 bits of the significand: its square is exact, so (z - hi * hi) keeps the
// bits the square root rounded away.
float HighPart(float s) { return BitCast<float>(BitCast<uint32_t>(s) & 0xfffff000u); }

// acos's rational approximation: asin(s) = s + s * z * R(z), z = s * s, on [0, 0.25].
float AcosRatio(float z) {
  const float p = z * (0x1.555556p-3f + z * (-0x1.4d6120p-2f + z * (0x1.9c1550p-3f +
                  z * (-0x1.48228cp-5f + z * (0x1.9efe08p-11f + z * 0x1.23de10p-15f)))));
  const float q = 1.0f + z * (-0x1.33a272p+1f + z * (0x1.02ae5ap+1f + z * (-0x1.6066c2p-1f + z * 0x1.3b8c5cp-4f)));
  return p / q;
}

// asin's polynomial: asin(s) = s + s * P(z), z = s * s, on [0, 0.25].
float AsinPolynomial(float z) {
  return z * (1.666675248e-1f + z * (7.495297643e-2f + z * (4.547037598e-2f + z * (2.417951451e-2f +
         z * 4.216630880e-2f))));
}

// Sine and cosine: the argument in double, reduced to r in [-pi/4, pi/4] and a quadrant n,
// then a polynomial in r (sin r or cos r, by the quadrant). The coefficients of cos r,
// negated, serve the quadrants where it comes out negative.
struct SinCosTerms {
  double c0, c1, c2, c3, c4;  // cos r = c0 + c1 r^2 + ... + c4 r^8
  double s1, s2, s3;          // sin r = r + s1 r^3 + s2 r^5 + s3 r^7
};
constexpr SinCosTerms kPositive = {0x1p0,  -0x1.ffffffd0c621cp-2, 0x1.55553e1068f19p-5,  -0x1.6c087e89a359dp-10,
                                   0x1.99343027bf8c3p-16, -0x1.555545995a603p-3,  0x1.1107605230bc4p-7,
                                   -0x1.994eb3774cf24p-13};
constexpr SinCosTerms kNegative = {-0x1p0, 0x1.ffffffd0c621cp-2,  -0x1.55553e1068f19p-5, 0x1.6c087e89a359dp-10,
                                   -0x1.99343027bf8c3p-16, -0x1.555545995a603p-3, 0x1.1107605230bc4p-7,
                                   -0x1.994eb3774cf24p-13};
constexpr double kQuadrantSign[4] = {1.0, -1.0, -1.0, 1.0};
constexpr double kHalfPi = 0x1.921fb54442d18p0;
constexpr double kTwoOverPiScaled = 0x1.45f306dc9c883p+23;  // 2/pi * 2^24
constexpr double kPiOver2To62 = 0x1.921fb54442d18p-62;      // pi / 2^63 * 2
// 4/pi's bits, 32 at a time, each window 8 bits on from the one before (three leading ones
// padded): a float's exponent picks where its reduction starts.
constexpr uint32_t kFourOverPiBits[24] = {
    0xa2,       0xa2f9,     0xa2f983,   0xa2f9836e, 0xf9836e4e, 0x836e4e44, 0x6e4e4415, 0x4e441529,
    0x441529fc, 0x1529fc27, 0x29fc2757, 0xfc2757d1, 0x2757d1f5, 0x57d1f534, 0xd1f534dd, 0xf534ddc0,
    0x34ddc0db, 0xddc0db62, 0xc0db6295, 0xdb629599, 0x6295993c, 0x95993c43, 0x993c4390, 0x3c439041};

// The top 12 bits of |x| (exponent and first significand bits): the range tests compare these.
uint32_t Top12(float x) { return (BitCast<uint32_t>(x) >> 20) & 0x7ff; }

// sin r for an even quadrant, cos r for an odd one; x2 = r * r.
float SinCosPolynomial(double r, double r2, const SinCosTerms& t, int quadrant) {
  if ((quadrant & 1) == 0) {
    const double r3 = r * r2;
    const double tail = t.s2 + r2 * t.s3;
    const double r7 = r3 * r2;
    const double head = r + r3 * t.s1;
    return static_cast<float>(head + r7 * tail);
  }
  const double r4 = r2 * r2;
  const double tail = t.c3 + r2 * t.c4;
  const double head = t.c0 + r2 * t.c1;
  const double r6 = r4 * r2;
  const double c = head + r4 * t.c2;
  return static_cast<float>(c + r6 * tail);
}

// |x| < 120: one multiply-subtract with pi/2 in double is accurate enough. The quadrant is
// rounded from a product scaled by 2^24, which truncates alike for either sign. The step is
// fused, rounded once, as the desktop's libm does on the CPUs with FMA it picks a variant for
// (34 floats in 2^32 come out otherwise without it).
double ReduceSmall(double x, int& quadrant) {
  const double scaled = x * kTwoOverPiScaled;
  quadrant = (static_cast<int32_t>(scaled) + 0x800000) >> 24;
  return std::fma(-static_cast<double>(quadrant), kHalfPi, x);
}

// Any finite |x| >= 120 (bits of x): the significand times 4/pi's bits in fixed point,
// exactly, modulo 4; the sign bit is ignored.
double ReduceLarge(uint32_t bits, int& quadrant) {
  const uint32_t* table = &kFourOverPiBits[(bits >> 26) & 15];
  const int shift = (bits >> 23) & 7;
  uint64_t significand = ((bits & 0xffffff) | 0x800000) << shift;
  uint64_t low = static_cast<uint32_t>(significand * table[0]);
  const uint64_t middle = significand * table[4];
  const uint64_t high = significand * table[8];
  low = (high >> 32) | (low << 32);
  low += middle;
  const uint64_t n = (low + (1ull << 61)) >> 62;
  low -= n << 62;
  quadrant = static_cast<int>(n);
  return static_cast<double>(static_cast<int64_t>(low)) * kPiOver2To62;
}

}  // namespace

float Sin(float y) {
  const double x = y;
  const uint32_t top = Top12(y);
  if (top < Top12(0x1.921fb6p-1f)) {   // |y| < pi/4, by its top bits
    if (top < Top12(0x1p-12f)) return y;
    return SinCosPolynomial(x, x * x, kPositive, 0);
  }
  int n;
  double r, sign;
  if (top < Top12(120.0f)) {
    r = ReduceSmall(x, n);
    sign = kQuadrantSign[n & 3];
    const SinCosTerms& t = (n & 2) != 0 ? kNegative : kPositive;
    return SinCosPolynomial(r * sign, r * r, t, n);
  }
  if (top < Top12(INFINITY)) {
    const uint32_t bits = BitCast<uint32_t>(y);
    const int negative = static_cast<int>(bits >> 31);
    r = ReduceLarge(bits, n);
    sign = kQuadrantSign[(n + negative) & 3];
    const SinCosTerms& t = ((n + negative) & 2) != 0 ? kNegative : kPositive;
    return SinCosPolynomial(r * sign, r * r, t, n);
  }
  return (y - y) / (y - y);
}

float Cos(float y) {
  const double x = y;
  const uint32_t top = Top12(y);
  if (top < Top12(0x1.921fb6p-1f)) {
    if (top < Top12(0x1p-12f)) return 1.0f;
    return SinCosPolynomial(x, x * x, kPositive, 1);
  }
  int n;
  double r, sign;
  if (top < Top12(120.0f)) {
    r = ReduceSmall(x, n);
    sign = kQuadrantSign[n & 3];
    const SinCosTerms& t = (n & 2) != 0 ? kNegative : kPositive;
    return SinCosPolynomial(r * sign, r * r, t, n ^ 1);
  }
  if (top < Top12(INFINITY)) {
    const uint32_t bits = BitCast<uint32_t>(y);
    const int negative = static_cast<int>(bits >> 31);
    r = ReduceLarge(bits, n);
    sign = kQuadrantSign[(n + negative) & 3];
    const SinCosTerms& t = ((n + negative) & 2) != 0 ? kNegative : kPositive;
    return SinCosPolynomial(r * sign, r * r, t, n ^ 1);
  }
  return (y - y) / (y - y);
}

void SinCos(float x, float* sin, float* cos) {
  *sin = Sin(x);
  *cos = Cos(x);
}

float ArcCos(float x) {
  // pi/2 as the float below it plus the rest; pi as twice that float.
  constexpr float kHalfPiHi = 0x1.921fb4p+0f, kHalfPiLo = 0x1.4442d0p-24f, kPiHi = 0x1.921fb4p+1f;
  const uint32_t bits = BitCast<uint32_t>(x), magnitude = bits & ~kSign;
  if (magnitude >= kOne) {
    if (magnitude == kOne) return (bits & kSign) != 0 ? kPiHi + 2.0f * kHalfPiLo : 0.0f;
    return (x - x) / (x - x);
  }
  if (magnitude < kHalf) {
    if (magnitude <= 0x32800000u) return kHalfPiHi + kHalfPiLo;  // |x| <= 2^-26
    const float r = AcosRatio(x * x);
    return kHalfPiHi - (x - (kHalfPiLo - x * r));
  }
  // |x| >= 0.5: through acos(x) = 2 asin(sqrt((1 - x) / 2)).
  if ((bits & kSign) != 0) {
    const float z = (1.0f + x) * 0.5f, s = std::sqrt(z);
    const float w = AcosRatio(z) * s - kHalfPiLo;
    return kPiHi - 2.0f * (s + w);
  }
  const float z = (1.0f - x) * 0.5f, s = std::sqrt(z);
  const float hi = HighPart(s);
  const float c = (z - hi * hi) / (s + hi);
  const float w = AcosRatio(z) * s + c;
  return 2.0f * (hi + w);
}

float ArcSin(float x) {
  // pi/2 as the float above it plus the (negative) rest; pi/4 as half that float.
  constexpr float kHalfPiHi = 0x1.921fb6p+0f, kHalfPiLo = -0x1.777a5cp-25f, kQuarterPiHi = 0x1.921fb6p-1f;
  const uint32_t bits = BitCast<uint32_t>(x), magnitude = bits & ~kSign;
  if (magnitude >= kOne) {
    if (magnitude == kOne) return x * kHalfPiHi + x * kHalfPiLo;
    return (x - x) / (x - x);
  }
  if (magnitude < kHalf) {
    if (magnitude < 0x32000000u) return x;  // |x| < 2^-27
    return x + x * AsinPolynomial(x * x);
  }
  // |x| >= 0.5: through asin(x) = pi/2 - 2 asin(sqrt((1 - |x|) / 2)).
  const float t = (1.0f - std::fabs(x)) * 0.5f, p = AsinPolynomial(t), s = std::sqrt(t);
  float r;
  if (magnitude >= 0x3f79999au) {  // |x| >= 0.975
    r = kHalfPiHi - (2.0f * (s + s * p) - kHalfPiLo);
  } else {
    const float hi = HighPart(s);
    const float c = (t - hi * hi) / (s + hi);
    r = kQuarterPiHi - ((2.0f * s * p - (kHalfPiLo - 2.0f * c)) - (kQuarterPiHi - 2.0f * hi));
  }
  return (bits & kSign) != 0 ? -r : r;
}

}  // namespace airlift

#if defined(__EMSCRIPTEN__)
// In place of the C library's: the static link takes these before it searches the C library,
// for every caller, Bullet's included.
extern "C" float sinf(float x) { return airlift::Sin(x); }
extern "C" float cosf(float x) { return airlift::Cos(x); }
extern "C" void sincosf(float x, float* sin, float* cos) { airlift::SinCos(x, sin, cos); }
extern "C" float acosf(float x) { return airlift::ArcCos(x); }
extern "C" float asinf(float x) { return airlift::ArcSin(x); }
#endif
