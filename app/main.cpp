// airlift: the game executable.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/runtime/runtime.h"

namespace {

int Run(const airlift::AppOptions& options) {
  airlift::RuntimeOptions runtimeOptions;
  // Until the window exists every run is headless.
  runtimeOptions.headless = true;
  if (options.dataDir) runtimeOptions.dataDir = *options.dataDir;
  airlift::Runtime runtime(runtimeOptions);

  bool started = false;
  if (options.scenePath) {
    started = runtime.StartScene(*options.scenePath);
  } else {
    started = runtime.StartScene(options.sceneIndex.value_or(0));
  }
  if (!started) {
    airlift::Log::Error("airlift: the scene could not be started");
    return 1;
  }
  if (options.screenshot) {
    airlift::Log::Error("airlift: this build has no renderer yet, so no screenshot is written");
  }
  if (options.replay) {
    airlift::Log::Error("airlift: replays need the level scenes; --replay is ignored in this build");
  }

  airlift::Engine& engine = runtime.GetEngine();
  // Headless runs without --frames stop after a minute of game time rather than never.
  const long frames = options.frames.value_or(3600);
  long frame = 0;
  while (frame < frames && !engine.QuitRequested()) {
    engine.Frame();
    ++frame;
  }
  std::printf("airlift: %ld frames of '%s'\n", frame, engine.ActiveScene() ? engine.ActiveScene()->Name().c_str() : "");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const airlift::ParsedOptions parsed = airlift::ParseAppOptions(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "airlift: %s\n%s", parsed.error.c_str(), airlift::AppUsage().c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::printf("%s", airlift::AppUsage().c_str());
    return 0;
  }
  return Run(parsed.options);
}
