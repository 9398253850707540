// airlift-check: every level loaded, a win searched for, a replay of it written, a row printed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/number_argument.h"
#include "app/tools/check_report.h"
#include "app/tools/forked_run.h"
#include "app/tools/level_check.h"
#include "app/tools/scratch_folder.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/load_result.h"
#include "engine/runtime/runtime.h"

namespace {

const char* const kUsage =
    "usage: airlift-check [options] [SCENE...]\n"
    "  Checks every level of scenes/build.json, or the scenes named (a build index or a scene\n"
    "  file): loads it, searches for a win by headless simulation and writes its replay.\n"
    "  --out DIR          where the replays go (default out/check): NN.jsonl per build index\n"
    "  --json             print the report as JSON instead of rows\n"
    "  --samples N        random drags from each level's start (default 200, at least 1)\n"
    "  --playthroughs N   of those, played on to the end (default 20)\n"
    "  --cap N            throws the search may try per level (default 3000)\n"
    "  --no-sampling      only search for a win: no random drags or random play (faster)\n"
    "  --help             show this text\n"
    "  Exits 1 when a level fails to load or no win was found, 2 on a bad command line.\n";

// What the command line asked for. The values set here stay when their option is not given, and an
// empty `scenes` means the whole build list.
struct CheckCommand {
  std::vector<std::string> scenes;
  std::filesystem::path out = "out/check";
  bool json = false;
  airlift::CheckOptions options;
};

// Empty when understood; else what was wrong.
std::string Parse(const std::vector<std::string>& args, CheckCommand& command, bool& help) {
  // Arguments are read left to right and a later one wins: `--no-sampling --samples 50` ends with
  // 50 samples and no playthroughs.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the current one and moves `i` onto it, so the loop does not read it
    // again as an option or a scene. False when there is none left.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (a == "--help" || a == "-h") {
      help = true;
    } else if (a == "--json") {
      command.json = true;
    } else if (a == "--no-sampling") {
      command.options.samples = 0;
      command.options.playthroughs = 0;
    } else if (a == "--out") {
      if (!value(v)) return "--out needs a folder";
      command.out = v;
    } else if (a == "--samples" || a == "--playthroughs" || a == "--cap") {
      // The lower bound depends on the option: `--playthroughs 0` is accepted, while `--samples 0`
      // and `--cap 0` are refused. The value is fetched before it is parsed, so a missing one and
      // a malformed one give the same message.
      if (!value(v) || !airlift::ParseNumber(v, n) || n < (a == "--playthroughs" ? 0 : 1)) return a + " needs a count";
      if (a == "--samples") command.options.samples = static_cast<int>(n);
      if (a == "--playthroughs") command.options.playthroughs = static_cast<int>(n);
      if (a == "--cap") command.options.searchCap = n;
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option '" + a + "'";
    } else {
      command.scenes.push_back(a);
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  CheckCommand command;
  bool help = false;
  const std::string error = Parse(std::vector<std::string>(argv + 1, argv + argc), command, help);
  // Tested before `help`, so a bad option next to `--help` still prints the error and exits with
  // 2.
  if (!error.empty()) {
    std::fprintf(stderr, "airlift-check: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (help) {
    std::printf("%s", kUsage);
    return 0;
  }
  // CheckLevel makes a data folder for each level under this one, and the path resolver below uses
  // it too, so it is made before either and stays in scope until main returns.
  airlift::ScratchFolder scratch("airlift-check");
  if (scratch.Path().empty()) {
    std::fprintf(stderr, "airlift-check: no scratch folder could be made in %s\n",
                 std::filesystem::temp_directory_path().string().c_str());
    return 1;
  }
  command.options.dataDir = scratch.Path();
  command.options.assetsRoot = airlift::DefaultAssetsRoot();

  // Which levels: those named, else the build list but its first scene when that is no level.
  airlift::AssetDatabase assets(command.options.assetsRoot);
  airlift::LoadResult listErrors;
  const std::vector<std::string> buildList = assets.LoadBuildList(listErrors);
  // Errors in the build list are printed but do not end the run: scenes named by path can still be
  // checked.
  for (const airlift::LoadError& e : listErrors.errors) std::fprintf(stderr, "airlift-check: %s\n", e.Text().c_str());
  std::vector<airlift::LevelRef> levels;
  bool fromBuildList = command.scenes.empty();
  if (fromBuildList) {
    for (size_t i = 0; i < buildList.size(); ++i) levels.push_back({buildList[i], static_cast<int>(i)});
  }
  for (const std::string& scene : command.scenes) {
    long index = 0;
    // A plain number is a position in the build list, counted from 0, so `2` is its third scene.
    // Anything else is taken as a path.
    if (airlift::ParseNumber(scene, index) && index >= 0) {
      if (index >= static_cast<long>(buildList.size())) {
        std::fprintf(stderr, "airlift-check: no scene %ld in the build list (%zu scenes)\n", index, buildList.size());
        return 2;
      }
      levels.push_back({buildList[static_cast<size_t>(index)], static_cast<int>(index)});
      continue;
    }
    // This headless runtime serves only to turn the argument into an asset path, the form in which
    // the build list is searched by plain equality. A scene that is not listed gets index -1, and
    // its replay is then named after the scene file instead of the index.
    airlift::Runtime pathResolver({.headless = true, .assetsRoot = command.options.assetsRoot, .dataDir = scratch.Path()});
    const std::string path = pathResolver.ToAssetPath(scene);
    const auto it = std::find(buildList.begin(), buildList.end(), path);
    levels.push_back({path, it == buildList.end() ? -1 : static_cast<int>(it - buildList.begin())});
  }

  // The progress line rewrites itself with a carriage return and an erase sequence, which would
  // only litter a log, so it is shown on a terminal alone.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const auto started = std::chrono::steady_clock::now();
  size_t current = 0;
  // Holds `current` and `levels` by reference, so the level loop moves the counter just by
  // advancing `current`. The search calls this from inside forked copies as well, where `current`
  // keeps the value it had at the fork.
  command.options.progress = [&](const std::string& level, long tried) {
    if (!terminal) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s: %ld throws tried, %.1f s", current + 1, levels.size(), level.c_str(),
                 tried, seconds);
    std::fflush(stderr);
  };
  auto clearProgress = [&] {
    if (terminal) std::fprintf(stderr, "\r\033[K");
  };

  std::error_code ec;
  // Done before the first level is checked, so that an unusable folder ends the run at once and
  // not after a long search. A folder that already exists is no error.
  std::filesystem::create_directories(command.out, ec);
  if (ec) {
    std::fprintf(stderr, "airlift-check: %s cannot be made: %s\n", command.out.string().c_str(), ec.message().c_str());
    return 1;
  }
  if (!command.json) std::printf("%s", airlift::ReportHeader().c_str());
  std::vector<airlift::LevelReport> reports;
  std::vector<std::string> replayFiles;
  // The reading covers what this process and its finished copies have used so far; only the
  // difference from it is reported.
  const double cpuStart = airlift::CpuSecondsWithChildren();
  // Counts in the outer `current`, not in a variable of its own, because the progress callback
  // reads it.
  for (current = 0; current < levels.size(); ++current) {
    // Each level runs in a copy of its own, so that no level's leftovers reach the next.
    const airlift::LevelRef& level = levels[current];
    command.options.progress(level.path, 0);
    airlift::LevelReport report = airlift::CheckLevelApart(level, command.options);
    // The build list's first scene may be a start scene rather than a level.
    if (fromBuildList && level.buildIndex == 0 && report.failure.find("missing GameController") != std::string::npos) {
      clearProgress();
      if (!command.json) std::printf("%-32s (not a level: skipped)\n", ("0 " + level.path).c_str());
      std::fflush(stdout);
      continue;
    }
    std::string replayFile;
    if (report.won) {
      replayFile = (command.out / airlift::ReplayFileName(level)).string();
      // Opened in binary so that the bytes are written as they are, and truncated so that a replay
      // from an earlier run does not remain behind a shorter one.
      std::ofstream file(replayFile, std::ios::binary | std::ios::trunc);
      file << "# airlift-check: a win of " << level.path << " in " << report.throws
           << " throws; play it with: airlift --scene " << level.SceneArgument() << " --replay " << replayFile << "\n"
           << report.replay;
      // A failed open leaves the stream in a failed state too, so this one test covers both. The
      // row then says FAIL although a win was found, and the emptied name becomes null in the
      // JSON.
      if (!file) {
        report.failure = "the replay could not be written to " + replayFile;
        replayFile.clear();
      }
    }
    clearProgress();
    if (!command.json) std::printf("%s", airlift::ReportRow(report).c_str());
    // Flushed before the problems go to stderr, so that a row comes ahead of its own problems when
    // both streams end in one place.
    std::fflush(stdout);
    for (const std::string& problem : airlift::ReportProblems(report)) std::fprintf(stderr, "airlift-check: %s\n", problem.c_str());
    // The two lists grow together, since ReportJson pairs a report with its replay file by index.
    // The report is moved, so it must not be read after this.
    reports.push_back(std::move(report));
    replayFiles.push_back(replayFile);
  }
  clearProgress();
  const double cpuSeconds = airlift::CpuSecondsWithChildren() - cpuStart;
  bool passed = true;
  for (const airlift::LevelReport& r : reports) passed = passed && r.Passed();
  if (command.json) {
    std::printf("%s", airlift::ReportJson(reports, replayFiles, cpuSeconds).c_str());
  } else {
    int wins = 0;
    for (const airlift::LevelReport& r : reports) wins += r.won ? 1 : 0;
    std::printf("%d of %zu levels won, %.2f CPU s; replays in %s\n", wins, reports.size(), cpuSeconds,
                command.out.string().c_str());
  }
  return passed ? 0 : 1;
}
