#pragma once

#include <cstdlib>
#include <filesystem>

#include "engine/runtime/runtime.h"

namespace airlift::testing {

// Options of a windowed runtime for the render tests, which run where there is no display:
// Mesa renders into an offscreen surface. Callers add what their test needs (input, sizes).
inline RuntimeOptions OffscreenRuntimeOptions(bool gles, const std::filesystem::path& dataDir) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  RuntimeOptions options;
  options.headless = false;
  options.dataDir = dataDir;
  options.window.gles = gles;
  options.window.vsync = false;
  return options;
}

}  // namespace airlift::testing
