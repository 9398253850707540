/*
 * Produces a repeatable stream of numbers from a 64-bit seed. Seed fills the four state words,
 * NextU32 derives a result from one of them and then advances the state, and the float and integer
 * forms scale a single draw. An added or dropped draw therefore shifts what later callers receive.
 */
#include "engine/core/random.h"

#include <chrono>
#include <unistd.h>

namespace airlift {
namespace {

uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

uint32_t Rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

void Random::Seed(uint64_t seed) {
  uint64_t a = SplitMix(seed);
  uint64_t b = SplitMix(seed);
  _s[0] = static_cast<uint32_t>(a);
  _s[1] = static_cast<uint32_t>(a >> 32);
  _s[2] = static_cast<uint32_t>(b);
  _s[3] = static_cast<uint32_t>(b >> 32);
  // An all-zero state would stay zero, since the step only xors, shifts and rotates.
  if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) _s[0] = 1;
}

uint32_t Random::NextU32() {
  const uint32_t result = Rotl(_s[1] * 5, 7) * 9;
  const uint32_t t = _s[1] << 9;
  _s[2] ^= _s[0];
  _s[3] ^= _s[1];
  _s[1] ^= _s[2];
  _s[0] ^= _s[3];
  _s[2] ^= t;
  _s[3] = Rotl(_s[3], 11);
  return result;
}

// A float holds 24 bits exactly, so the largest result, 16777215 / 16777216, stays below 1.
float Random::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

float Random::Range(float min, float max) {
  // Inclusive of max, as designers expect of a range.
  const float unit = static_cast<float>(NextU32() >> 8) * (1.0f / 16777215.0f);
  return min + (max - min) * unit;
}

int Random::Range(int min, int max) {
  // Returns without drawing, so the sequence does not advance.
  if (max <= min) return min;
  // Widened first because max - min can overflow an int.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  // Multiply-shift keeps the result unbiased enough for game use without a division.
  const uint64_t r = (static_cast<uint64_t>(NextU32()) * span) >> 32;
  // For Range(1, 7) the span is 6; a draw of 0x80000000 gives r = 3 and the result 4.
  return static_cast<int>(min + static_cast<int64_t>(r));
}

uint64_t Random::TimeSeed() {
  const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  return static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(getpid()) << 32);
}

}  // namespace airlift
