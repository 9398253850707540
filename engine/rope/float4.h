#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace airlift {

// Four float lanes in the compilers' own vector types (GCC and Clang, SSE2 on x86-64,
// NEON on arm64). The hot rope loops are written with it instead of relying on the
// auto-vectoriser, which -O2 does not run on them. Lane arithmetic is plain IEEE
// single precision without contraction, so a lane gives exactly what the scalar
// expression would: results do not depend on the vector width.
using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int32_t __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));
// Two double lanes, the widest double vector both targets have without extra flags.
using Double2 = double __attribute__((vector_size(16)));
using Bits2 = uint64_t __attribute__((vector_size(16)));

inline Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

inline Float4 Splat4(float f) { return Float4{f, f, f, f}; }

// Compiles to one vector square root when errno is not set by sqrt (-fno-math-errno).
inline Float4 Sqrt4(Float4 v) {
  return Float4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
}

inline Float4 Select4(Mask4 mask, Float4 whenTrue, Float4 whenFalse) {
  return mask ? whenTrue : whenFalse;
}

inline Float4 Max4(Float4 a, Float4 b) { return a > b ? a : b; }

// Lanes are all ones or all zeros; their sign bits say which.
inline bool Any4(Mask4 mask) {
#if defined(__SSE2__)
  // One movmskps instead of three lane extractions, which cost more than the test they guard.
  return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
  return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// Lane shuffles are written as two-from-a, two-from-b picks, one SSE2 shufps each;
// other patterns compile to long sequences on x86-64 without SSSE3.
template <int I0, int I1, int I2, int I3>
inline Float4 Pick4(Float4 a, Float4 b) {
  static_assert(I0 < 4 && I1 < 4 && I2 >= 4 && I3 >= 4);
  return __builtin_shufflevector(a, b, I0, I1, I2, I3);
}

// {a3, b0, b1, b2}: the neighbours one lane back, across two blocks.
inline Float4 Previous4(Float4 a, Float4 b) {
  return Pick4<0, 2, 5, 6>(Pick4<3, 3, 4, 4>(a, b), b);
}

// Four (x, y, z) triples stored one after another -> one lane per coordinate.
inline void LoadTriples4(const float* p, Float4& x, Float4& y, Float4& z) {
  const Float4 a = Load4(p), b = Load4(p + 4), c = Load4(p + 8);  // x0y0z0x1 y1z1x2y2 z2x3y3z3
  x = Pick4<0, 3, 4, 6>(a, Pick4<2, 2, 5, 5>(b, c));
  y = Pick4<0, 2, 4, 6>(Pick4<1, 1, 4, 4>(a, b), Pick4<3, 3, 6, 6>(b, c));
  z = Pick4<0, 2, 4, 7>(Pick4<2, 2, 5, 5>(a, b), c);
}

// Adds four (x, y, z) offsets, one lane per coordinate, to four triples stored one
// after another; the offsets are interleaved, so the triples need no shuffling.
inline void AddTriples4(float* p, Float4 x, Float4 y, Float4 z) {
  Store4(p, Load4(p) + Pick4<0, 2, 4, 6>(Pick4<0, 0, 4, 4>(x, y), Pick4<0, 0, 5, 5>(z, x)));
  Store4(p + 4, Load4(p + 4) + Pick4<0, 2, 4, 6>(Pick4<1, 1, 5, 5>(y, z), Pick4<2, 2, 6, 6>(x, y)));
  Store4(p + 8, Load4(p + 8) + Pick4<0, 2, 4, 6>(Pick4<2, 2, 7, 7>(z, x), Pick4<3, 3, 7, 7>(y, z)));
}

inline Double2 Load2(const double* p) {
  Double2 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Rounds four doubles to float lanes {a0, a1, b0, b1}.
inline Float4 ToFloat4(Double2 a, Double2 b) {
#if defined(__SSE2__)
  // The generic form below costs four extra moves on SSE2.
  return static_cast<Float4>(_mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b)));
#else
  using Float2 = float __attribute__((vector_size(8)));
  return __builtin_shufflevector(__builtin_convertvector(a, Float2),
                                 __builtin_convertvector(b, Float2), 0, 1, 2, 3);
#endif
}

inline Double2 Max2(Double2 a, Double2 b) { return a > b ? a : b; }
inline Double2 Min2(Double2 a, Double2 b) { return a < b ? a : b; }

// 2^-e per lane, e the lane's binary exponent: scaling by it is exact, and brings the
// lane into [1, 2). Lanes must be positive normal numbers.
inline Double2 InverseBinaryScale2(Double2 v) {
  Bits2 bits;
  std::memcpy(&bits, &v, sizeof bits);
  const Bits2 exponent = (bits >> 52) & 0x7ffu;
  const Bits2 scaleBits = (2046u - exponent) << 52;
  Double2 scale;
  std::memcpy(&scale, &scaleBits, sizeof scale);
  return scale;
}

}  // namespace airlift
