#pragma once

#include <optional>
#include <string>
#include <vector>

namespace airlift {

// Command line of `airlift`.
struct AppOptions {
  std::optional<int> sceneIndex;   // --scene N
  std::optional<std::string> scenePath;  // --scene PATH
  bool headless = false;
  std::optional<long> frames;      // --frames N: stop after N frames
  std::optional<std::string> screenshot;  // --screenshot FILE: written after the last frame
  std::optional<std::string> dataDir;
  std::optional<std::string> replay;
  bool gles = false;
  bool help = false;
};

struct ParsedOptions {
  AppOptions options;
  std::string error;  // empty when the command line was understood
};

ParsedOptions ParseAppOptions(const std::vector<std::string>& args);
std::string AppUsage();

}  // namespace airlift
