#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace Template::Scripts::Savable::test {

// Polls `condition` every few milliseconds; false once `timeout` has passed. For conditions
// that nothing signals; the timeout is generous so that a loaded machine only slows a test.
inline bool PollUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace Template::Scripts::Savable::test
