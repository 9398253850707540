// The whole airlift-check run: every level of the build list checked as the command does it
// (search, 200 random drags, 20 random playthroughs), in CPU seconds of this process and the
// copies it forks. While the build list holds no level, the checker's test levels stand in
// (a copy of the assets with them as levels 1 to 3). BM_CheckSearchOnly is what `./test`
// runs per level: the search alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tools/forked_run.h"
#include "app/tools/level_check.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/load_result.h"
#include "engine/runtime/runtime.h"

namespace {

struct Levels {
  std::filesystem::path assets;
  std::vector<airlift::LevelRef> list;
  std::filesystem::path scratch;
};

std::filesystem::path MakeScratch(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

const Levels& TheLevels() {
  static const Levels levels = [] {
    Levels l;
    l.scratch = MakeScratch("airlift-bench-check-XXXXXX");
    l.assets = airlift::DefaultAssetsRoot();
    airlift::AssetDatabase assets(l.assets);
    airlift::LoadResult errors;
    const std::vector<std::string> build = assets.LoadBuildList(errors);
    for (size_t i = 1; i < build.size(); ++i) l.list.push_back({build[i], static_cast<int>(i)});
    if (!l.list.empty()) return l;
    const std::filesystem::path source = AIRLIFT_SOURCE_DIR;
    l.assets = l.scratch / "assets";
    std::filesystem::copy(source / "assets", l.assets, std::filesystem::copy_options::recursive);
    std::ofstream list(l.assets / "scenes/build.json");
    list << "[\"scenes/demo.json\"";
    int index = 1;
    for (const char* level : {"check_heli.json", "check_bot.json", "check_unreachable.json"}) {
      std::filesystem::copy_file(source / "tests/app/check/levels" / level, l.assets / "scenes" / level);
      list << ", \"scenes/" << level << "\"";
      l.list.push_back({std::string("scenes/") + level, index++});
    }
    list << "]\n";
    return l;
  }();
  return levels;
}

void RunChecker(benchmark::State& state, bool sampling) {
  const Levels& levels = TheLevels();
  airlift::CheckOptions options;
  options.assetsRoot = levels.assets;
  options.dataDir = levels.scratch;
  if (!sampling) {
    options.samples = 0;
    options.playthroughs = 0;
  }
  for (auto _ : state) {
    const double start = airlift::CpuSecondsWithChildren();
    int won = 0;
    for (const airlift::LevelRef& level : levels.list) won += airlift::CheckLevelApart(level, options).won ? 1 : 0;
    const double cpu = airlift::CpuSecondsWithChildren() - start;
    state.SetIterationTime(cpu);
    state.counters["levels"] = static_cast<double>(levels.list.size());
    state.counters["won"] = won;
    state.counters["cpu_s_per_level"] = cpu / static_cast<double>(levels.list.size());
  }
}

void BM_CheckAllLevels(benchmark::State& state) { RunChecker(state, true); }
void BM_CheckSearchOnly(benchmark::State& state) { RunChecker(state, false); }

// Manual time is the CPU seconds of the run with its forked copies: wall time would hide how
// much work the copies did, and the goal is stated for one core.
BENCHMARK(BM_CheckAllLevels)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CheckSearchOnly)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
