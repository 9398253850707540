#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace airlift {

// One editor action of --edit: a registered method, called with no arguments, of the
// component of type `component` on the object `objectPath` names ("bot1/Hips").
struct EditCall {
  std::string objectPath;
  std::string component;
  std::string method;
  std::string text;  // as given: "bot1/Hips:Bot.RecordPose"
};

// Command line of `airlift`.
struct AppOptions {
  std::optional<int> sceneIndex;   // --scene N
  std::optional<std::string> scenePath;  // --scene PATH
  bool headless = false;
  std::optional<long> frames;      // --frames N: stop after N frames
  std::optional<std::string> screenshot;  // --screenshot FILE: written after the last frame
  struct Shot {
    long frame;
    std::string file;
  };
  std::vector<Shot> shots;  // --shot N:FILE: a PNG written after frame N (repeatable)
  std::optional<std::string> dataDir;
  std::optional<std::string> replay;
  bool gles = false;
  bool watch = false;  // --watch: reload the scene when its files change
  std::optional<uint64_t> seed;  // --seed N: the engine's random generator (see GameSeed)
  bool help = false;
  std::optional<std::string> editScene;  // --edit SCENE: run editor actions instead of the game
  std::vector<EditCall> calls;           // --call OBJECT_PATH:Component.Method, in order
  bool save = false;                     // --save: write what the calls changed
};

struct ParsedOptions {
  AppOptions options;
  std::string error;  // empty when the command line was understood
};

ParsedOptions ParseAppOptions(const std::vector<std::string>& args);
std::string AppUsage();

// The seed of a run: --seed when given; else, for a player's run, one from the clock, so that
// what the game draws (the random level after the last one) differs from launch to launch.
// Runs that must repeat exactly (headless, offscreen, replays) keep the fixed seed 1, as the
// tests and the checker do. `offscreen` says SDL renders without a display.
uint64_t GameSeed(const AppOptions& options, bool offscreen);
inline constexpr uint64_t kFixedSeed = 1;

}  // namespace airlift
