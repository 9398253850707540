#pragma once

#include <cstdint>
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
  std::optional<uint64_t> seed;  // --seed N: the engine's random generator; else from the clock
  bool help = false;
};

struct ParsedOptions {
  AppOptions options;
  std::string error;  // empty when the command line was understood
};

ParsedOptions ParseAppOptions(const std::vector<std::string>& args);
std::string AppUsage();

// The seed of a run: --seed when given, else one from the clock, so that what the game draws
// (the random level after the last one) differs from launch to launch. Tests and the checker
// build their engines with a fixed seed instead.
uint64_t GameSeed(const AppOptions& options);

}  // namespace airlift
