#pragma once

#include <functional>
#include <random>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/routine.h"

// Delayed calls and small helpers of the game. Static members only.
//
// The routines belong to whoever starts them (behaviour.StartRoutine(...)): they stop, without
// calling `action`, when that behaviour is destroyed or its object deactivated first. Each
// routine's first step runs when it is started, so waits count from that moment.
class Utils {
 public:
  Utils() = delete;

  // Calls `action` once, on the first frame at least `time` seconds of scaled time after the
  // start; never at once, so a time of 0 means the next frame. Any callable: the routine's
  // frame keeps it whole, where a std::function would allocate for most captures.
  template <class Action>
  static airlift::Routine WaitForSeconds(float time, Action action) {
    co_await airlift::WaitSeconds{time};
    action();
  }
  // The same in real time, unaffected by the time scale.
  template <class Action>
  static airlift::Routine WaitForSecondsRealtime(float time, Action action) {
    co_await airlift::WaitSecondsRealtime{time};
    action();
  }
  // Calls `action` as soon as `variable` equals `targetValue`, testing at the start and then
  // once a frame. Both are copies, so this either acts at once or waits until stopped.
  static airlift::Routine WaitWhile(bool variable, bool targetValue, std::function<void()> action);

  // True when the vectors are equal within a squared distance of 1e-10; otherwise when each
  // component of `vector2` is within `vector1`'s component times `threshold` of it. The
  // tolerance keeps the sign of `vector1`'s component, so a negative one never passes.
  static bool CompareVectors(const glm::vec3& vector1, const glm::vec3& vector2, float threshold);

  // `length` characters, each drawn uniformly from A-Z and 0-9 with the shared generator.
  // Throws std::invalid_argument for a negative length.
  static std::string RandomString(int length);

 private:
  // Shared by every RandomString call; seeded from the clock once. Main thread only.
  static std::mt19937& random();
};
