// airlift: the game executable.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <chrono>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/scene_edit.h"
#include "app/level_report.h"
#include "app/state_checksum.h"
#include "app/tools/motion_watch.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input_replay.h"
#include "engine/render/render_system.h"
#include "engine/runtime/runtime.h"
#include "engine/runtime/scene_watch.h"

namespace {

// Runs without --frames stop after a minute of game time when nobody can close a window.
constexpr long kUnattendedFrames = 3600;
// --watch looks at the scene's files this often (frames): a quarter of a second at 60 fps.
constexpr long kWatchInterval = 15;

int Run(const airlift::AppOptions& options) {
  airlift::InputReplay replay;
  airlift::RuntimeOptions runtimeOptions;
  if (options.replay) {
    std::vector<std::string> errors;
    if (!replay.Load(*options.replay, errors)) {
      for (const std::string& error : errors) airlift::Log::Error(error);
      return 1;
    }
    runtimeOptions.input = &replay;
  }
  runtimeOptions.headless = options.headless;
  const char* videoDriver = std::getenv("SDL_VIDEODRIVER");
  const bool offscreen = videoDriver != nullptr && std::string(videoDriver) == "offscreen";
  runtimeOptions.seed = airlift::GameSeed(options, offscreen);
  runtimeOptions.window.gles = options.gles;
  if (options.dataDir) runtimeOptions.dataDir = *options.dataDir;
  airlift::Runtime runtime(runtimeOptions);
  if (!options.headless && !runtime.GetWindow()) {
    airlift::Log::Error("airlift: no window: " + runtime.StartupError() +
                        " (run with --headless, or with SDL_VIDEODRIVER=offscreen for no display)");
    return 1;
  }
  if (options.headless && (options.screenshot || !options.shots.empty())) {
    airlift::Log::Error("airlift: a headless run draws nothing, so no screenshot is written");
  }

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

  std::unique_ptr<airlift::SceneWatch> watch;
  if (options.watch) {
    const std::string path = options.scenePath ? runtime.ToAssetPath(*options.scenePath) : std::string();
    const airlift::Scene* active = runtime.GetEngine().ActiveScene();
    watch = std::make_unique<airlift::SceneWatch>(runtime, options.scenePath ? path : active->Path(),
                                                  options.scenePath ? -1 : options.sceneIndex.value_or(0));
    std::printf("airlift: watching %zu files of %s\n", watch->WatchedFiles().size(), active->Path().c_str());
    std::fflush(stdout);
  }

  airlift::Engine& engine = runtime.GetEngine();
  airlift::Window* window = runtime.GetWindow();
  const bool attended = window && !window->IsOffscreen();
#ifdef __EMSCRIPTEN__
  // A replay in the page steps as it does offscreen, so that it ends as the native run does.
  const bool realTime = attended && !options.replay;
#else
  const bool realTime = attended;
#endif
  // A replay without --frames runs two seconds past its last event.
  const long unattended = options.replay ? replay.LastFrame() + 120 : kUnattendedFrames;
  const long frames = options.frames.value_or(realTime ? -1 : unattended);
  long frame = 0;
  bool shotFailed = false;
  // A replay reports its peaks of motion, in play and after the level is decided.
  airlift::MotionWatch motion;
  long decidedFrame = -1;
  using Clock = std::chrono::steady_clock;
  Clock::time_point last = Clock::now();
  auto running = [&] {
    return (frames < 0 || frame < frames) && !engine.QuitRequested() && !(window && window->QuitRequested());
  };
  auto step = [&] {
    const Clock::time_point now = Clock::now();
    // On a display Present paces frames to the target rate and the clock is real time (the
    // engine clamps long gaps). Offscreen nobody watches: frames run as fast as they can and
    // each advances 1/60 s, so `--frames 120` is two seconds of play, the same every run.
    engine.Frame(realTime ? std::chrono::duration<double>(now - last).count() : 1.0 / 60.0);
    last = now;
    ++frame;
    if (options.replay) {
      if (airlift::Scene* scene = engine.ActiveScene()) {
        if (decidedFrame < 0 && airlift::LevelDecided(*scene)) decidedFrame = frame;
        const airlift::MotionSample sample = motion.Read(*scene, engine.GetTime().DeltaTime());
        motion.Take(sample, decidedFrame < 0 ? airlift::MotionWatch::Play : airlift::MotionWatch::End,
                    frame);
      }
    }
    for (const airlift::AppOptions::Shot& shot : options.shots) {
      if (shot.frame != frame || !runtime.GetRenderSystem()) continue;
      std::string error;
      if (runtime.GetRenderSystem()->SaveScreenshot(shot.file, &error)) {
        std::printf("airlift: frame %ld written to %s\n", frame, shot.file.c_str());
      } else {
        airlift::Log::Error("airlift: frame " + std::to_string(frame) + ": " + error);
        shotFailed = true;
      }
    }
    // Between frames, where a scene may be replaced.
    if (watch && frame % kWatchInterval == 0) watch->Check();
  };
  auto finish = [&] {
    int status = shotFailed ? 1 : 0;
    if (options.screenshot && !options.headless) {
      std::string error;
      if (runtime.GetRenderSystem() && runtime.GetRenderSystem()->SaveScreenshot(*options.screenshot, &error)) {
        std::printf("airlift: screenshot written to %s\n", options.screenshot->c_str());
      } else {
        airlift::Log::Error("airlift: " + (error.empty() ? std::string("no frame was drawn") : error));
        status = 1;
      }
    }
    const airlift::Scene* scene = engine.ActiveScene();
    std::printf("airlift: %ld frames of '%s'", frame, scene ? scene->Name().c_str() : "");
    if (runtime.GetRenderSystem()) {
      std::printf(" on %s, %d draw calls in the last frame", window->ContextDescription().c_str(),
                  runtime.GetRenderSystem()->DrawCalls());
    }
    std::printf("\n");
    // What a replay ended in, to compare runs on different platforms.
    if (options.replay && scene) {
      std::printf("airlift: state checksum %016llx\n", static_cast<unsigned long long>(airlift::StateChecksum(*scene)));
      std::printf("airlift: motion in play: %s\n", airlift::MotionWatch::Describe(motion.Of(airlift::MotionWatch::Play)).c_str());
      if (decidedFrame >= 0) {
        std::printf("airlift: motion from the decision at frame %ld: %s\n", decidedFrame,
                    airlift::MotionWatch::Describe(motion.Of(airlift::MotionWatch::End)).c_str());
      }
    }
    if (scene) {
      if (const std::string level = airlift::LevelReport(*scene); !level.empty()) {
        std::printf("airlift: level %s\n", level.c_str());
      }
    }
    std::fflush(stdout);
    return status;
  };

#ifdef __EMSCRIPTEN__
  // The browser paces the frames and owns the loop; this function never returns, so its
  // locals stay alive for the frames to come. The page hears of the first drawn frame and of
  // the end of a run, which its tests wait for.
  std::function<void()> frameOfBrowser = [&] {
    if (running()) {
      step();
      if (frame == 1) emscripten_run_script("if (Module.onFirstFrame) Module.onFirstFrame()");
      return;
    }
    emscripten_cancel_main_loop();
    const int status = finish();
    emscripten_run_script(("if (Module.onFinished) Module.onFinished(" + std::to_string(status) + ")").c_str());
    std::exit(status);
  };
  emscripten_set_main_loop_arg([](void* f) { (*static_cast<std::function<void()>*>(f))(); }, &frameOfBrowser, 0, 1);
#endif
  while (running()) step();
  return finish();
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
  if (parsed.options.editScene) return airlift::RunSceneEdit(parsed.options, std::cout, std::cerr);
  return Run(parsed.options);
}
