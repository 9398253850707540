#pragma once

#include <exception>
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace airlift {

// Runs one engine callback of a component; an exception that escapes it is logged with the
// object's name and swallowed, so the frame goes on with the next callback.
template <class F>
void CallSafely(const Component& component, const char* callback, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Error(component.Name() + ": " + callback + ": " + e.what());
  } catch (...) {
    Log::Error(component.Name() + ": " + callback + ": unknown exception");
  }
}

}  // namespace airlift
