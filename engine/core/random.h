#pragma once

#include <cstdint>

namespace airlift {

// Small, fast, reproducible generator (xoshiro128**), seeded through splitmix64.
class Random {
 public:
  explicit Random(uint64_t seed = 0x9E3779B97F4A7C15ull) { Seed(seed); }
  void Seed(uint64_t seed);

  uint32_t NextU32();
  // Uniform in [0, 1).
  float Value();
  // Uniform in [min, max] for floats, [min, max) for integers (max <= min gives min).
  float Range(float min, float max);
  int Range(int min, int max);

  // A seed from the clock and the process, for generators that should differ per run.
  static uint64_t TimeSeed();

 private:
  uint32_t _s[4];
};

}  // namespace airlift
