// Whole frames of a level (game logic, ropes, physics, tweens, UI), headless, while its last
// throw flies and while the full chain flies away; the same with offscreen rendering, with its
// draw calls; and the cold start of the game to the first frame of a level's start panel.
//
// The level and the play come from AIRLIFT_BENCH_SCENE and AIRLIFT_BENCH_REPLAY (a replay that
// wins it, as the checker writes); by default the heaviest level and its recorded win (see
// kHeaviestScene).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input_replay.h"
#include "engine/render/font.h"
#include "engine/render/render_system.h"
#include "engine/runtime/runtime.h"
#include "game/flow/game_controller.h"
#include "game/rope/input_system.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The level with the most to simulate: five bots chained by five ropes, and the most bodies
// besides (a hook with its crate, a hanging crate, a demolition's pieces). Measured against the
// other five-bot and four-bot levels with AIRLIFT_BENCH_SCENE.
constexpr const char* kHeaviestScene = "scenes/level_30.json";
constexpr const char* kHeaviestReplay = "assets/replays/levels/level_30.jsonl";

std::string Setting(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// One play of the level from its start, driven by the replay.
class LevelRun {
 public:
  explicit LevelRun(bool rendered) : _dataDir(fs::temp_directory_path() / ("airlift_bench_" + std::to_string(::getpid()))) {
    std::vector<std::string> errors;
    const fs::path replay = fs::path(AIRLIFT_SOURCE_DIR) / Setting("AIRLIFT_BENCH_REPLAY", kHeaviestReplay);
    if (!_replay.Load(replay, errors)) {
      _error = "replay: " + (errors.empty() ? replay.string() : errors.front());
      return;
    }
    airlift::RuntimeOptions options;
    options.headless = !rendered;
    options.dataDir = _dataDir;
    options.input = &_replay;
    _runtime = std::make_unique<airlift::Runtime>(options);
    if (!_runtime->StartScene(Setting("AIRLIFT_BENCH_SCENE", kHeaviestScene))) _error = "the scene did not load";
    if (rendered && !_runtime->GetRenderSystem()) _error = "no renderer: " + _runtime->StartupError();
  }
  ~LevelRun() {
    _runtime.reset();
    std::error_code ignored;
    fs::remove_all(_dataDir, ignored);
  }

  const std::string& Error() const { return _error; }
  void Frame() {
    _runtime->GetEngine().Frame();
    ++_frame;
  }
  long FrameCount() const { return _frame; }
  const GameController* Controller() { return _runtime->GetEngine().ActiveScene()->FindObjectOfType<GameController>(); }
  airlift::RenderSystem* Renderer() { return _runtime->GetRenderSystem(); }

  // To the first frame of the replay's last throw in flight (the handle has left): the one
  // that pulls the longest chain behind it.
  bool ToFlight() {
    while (_frame < _replay.LastFrame()) Frame();
    for (int i = 0; i < 60 * 60; ++i) {
      const InputSystem* input = _runtime->GetEngine().ActiveScene()->FindObjectOfType<InputSystem>();
      if (input && !input->CanShoot()) return true;
      Frame();
    }
    return false;
  }
  // To 3.2 s after the decision: the chain hangs on its ropes and the helicopter has set off.
  bool ToFlyAway() {
    for (int i = 0; i < 60 * 60 && !(Controller() && Controller()->IsDecided()); ++i) Frame();
    if (!Controller() || !Controller()->IsWon()) return false;
    for (int i = 0; i < 192; ++i) Frame();
    return true;
  }

 private:
  fs::path _dataDir;
  airlift::InputReplay _replay;
  std::unique_ptr<airlift::Runtime> _runtime;
  std::string _error;
  long _frame = 0;
};

enum class Phase { Flight, FlyAway };

void RunFrames(benchmark::State& state, Phase phase, bool rendered) {
  const int window = phase == Phase::Flight ? 45 : 120;
  std::unique_ptr<LevelRun> run;
  int left = 0;
  int drawCalls = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      run.reset();
      run = std::make_unique<LevelRun>(rendered);
      const bool ready = run->Error().empty() && (phase == Phase::Flight ? run->ToFlight() : run->ToFlyAway());
      if (!ready) {
        state.SkipWithError(run->Error().empty() ? "the replay does not win the level" : run->Error().c_str());
        break;
      }
      left = window;
      state.ResumeTiming();
    }
    run->Frame();
    --left;
    if (rendered && run->Renderer()) drawCalls = run->Renderer()->DrawCalls();
  }
  if (rendered) state.counters["draw_calls"] = drawCalls;
}

void BM_FrameThrowFlight(benchmark::State& state) { RunFrames(state, Phase::Flight, false); }
void BM_FrameFlyAway(benchmark::State& state) { RunFrames(state, Phase::FlyAway, false); }
void BM_FrameThrowFlightRendered(benchmark::State& state) { RunFrames(state, Phase::Flight, true); }
void BM_FrameFlyAwayRendered(benchmark::State& state) { RunFrames(state, Phase::FlyAway, true); }

// Processor time of the children waited for so far (POSIX; the browser's libc has no wait4).
double ChildrenCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// From process start to the first frame of the level's start panel, offscreen, as a player's
// launch is (the game's executable, one frame, its window and screenshot-free exit).
void ColdStart(benchmark::State& state, bool offscreen) {
  const std::string binary = (fs::path(AIRLIFT_BINARY_DIR) / "bin" / "airlift").string();
  const std::string dataDir = (fs::temp_directory_path() / ("airlift_cold_" + std::to_string(::getpid()))).string();
  std::vector<std::string> args = {binary, "--scene", Setting("AIRLIFT_BENCH_SCENE", kHeaviestScene),
                                   "--frames", "1", "--data-dir", dataDir};
  if (!offscreen) args.push_back("--headless");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen"};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The process's own processor time as well: on a shared machine the wall time also holds
  // the waits for a busy core.
  double cpuSeconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
      state.SkipWithError("could not start the game");
      break;
    }
    int status = 0;
    const double childrenBefore = ChildrenCpuSeconds();
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    cpuSeconds += ChildrenCpuSeconds() - childrenBefore;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the game failed to start");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  posix_spawn_file_actions_destroy(&actions);
  state.counters["process_cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
  std::error_code ignored;
  fs::remove_all(dataDir, ignored);
}

// The part of the start that bakes the UI font's distance-field atlas.
void BM_FontBake(benchmark::State& state) {
  for (auto _ : state) {
    airlift::Font font;
    std::string error;
    if (!font.Load(airlift::Font::DefaultPath(), &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(font.Atlas().data());
  }
}

void BM_ColdStartOffscreen(benchmark::State& state) { ColdStart(state, true); }
void BM_ColdStartHeadless(benchmark::State& state) { ColdStart(state, false); }

}  // namespace

BENCHMARK(BM_FrameThrowFlight)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameFlyAway)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameThrowFlightRendered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameFlyAwayRendered)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FontBake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartOffscreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ColdStartHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
