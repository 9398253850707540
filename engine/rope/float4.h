#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace airlift {

// Four float lanes in the compilers' own vector types (GCC and Clang, SSE2 on x86-64,
// NEON on arm64). The hot rope loops are written with it instead of relying on the
// auto-vectoriser, which -O2 does not run on them. Lane arithmetic is plain IEEE
// single precision without contraction, so a lane gives exactly what the scalar
// expression would: results do not depend on the vector width.
using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int32_t __attribute__((vector_size(16)));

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

inline bool Any4(Mask4 mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }

}  // namespace airlift
