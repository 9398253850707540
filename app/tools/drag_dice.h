#pragma once

#include <cstdint>

#include "app/tools/level_session.h"

namespace airlift {

// Uniform numbers from a 64-bit seed (splitmix64), the same on every platform and build: a
// run of random drags is played again exactly from the seed it printed.
class DragDice {
 public:
  explicit DragDice(uint64_t seed) : _state(seed) {}
  // 64 random bits.
  uint64_t NextBits();
  // Uniform in [0, 1), from 53 of those bits.
  double Next();
  // Uniform in [low, high], both ends included.
  long Between(long low, long high);
  // Any direction; lengths from a short flick to the longest drag that counts.
  Drag Roll(float maxDrag);

 private:
  uint64_t _state;
};

}  // namespace airlift
