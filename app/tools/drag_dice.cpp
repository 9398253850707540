/*
 * Every value comes from NextBits, which moves the state on once per call, so the order of calls
 * decides the results.
 */
#include "app/tools/drag_dice.h"

#include <cmath>

namespace airlift {

uint64_t DragDice::NextBits() {
  uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// 53 bits fit a double exactly, so the largest result stays below 1.
double DragDice::Next() { return static_cast<double>(NextBits() >> 11) * (1.0 / 9007199254740992.0); }

long DragDice::Between(long low, long high) {
  if (high <= low) return low;
  const uint64_t span = static_cast<uint64_t>(high - low) + 1;
  return low + static_cast<long>(NextBits() % span);
}

Drag DragDice::Roll(float maxDrag) {
  constexpr float kTwoPi = 6.28318530717959f;
  const float angle = static_cast<float>(Next()) * kTwoPi;
  // From 15% of `maxDrag` upwards: a draw of 0.5 gives 57.5%.
  const float length = maxDrag * (0.15f + 0.85f * static_cast<float>(Next()));
  return {glm::vec2(std::cos(angle), std::sin(angle)) * length};
}

}  // namespace airlift
