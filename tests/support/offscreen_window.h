#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/platform/window.h"

namespace airlift::testing {

// A window for the render tests, which run where there is no display: Mesa renders
// into an offscreen surface. Empty when this kind of context is not available here;
// `error` then says why.
inline std::unique_ptr<Window> OpenOffscreenWindow(bool gles, std::string* error) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowOptions options;
  options.gles = gles;
  options.vsync = false;
  return Window::Create(options, error);
}

}  // namespace airlift::testing
