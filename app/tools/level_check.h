#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/tools/level_session.h"

namespace airlift {

struct CheckOptions {
  std::filesystem::path assetsRoot;  // empty: DefaultAssetsRoot()
  std::filesystem::path dataDir;     // a scratch folder; each level keeps its progress in a folder below
  int samples = 200;       // random drags from the level's start, for the share that fastens
  int playthroughs = 20;   // of those, played on with random drags until the level is decided
  long searchCap = 3000;   // throws the search may try in one level
  int extraHooks = 2;      // throws at hooks (that fasten no bot) a win may use
  uint64_t seed = 1;       // of the random drags
  // Called in whichever process is searching, with what has been tried so far in the level.
  std::function<void(const std::string& level, long throwsTried)> progress;
};

// One level's row.
struct LevelReport {
  LevelRef level;
  std::string name;                     // the scene's name
  std::vector<std::string> loadErrors;  // "file: json.path: message"
  std::string failure;                  // why the level could not be played at all; empty if it could
  bool helicopter = false;
  int bots = 0;
  bool won = false;
  int throws = 0;              // of the win found
  int throwsNeeded = 0;        // the fewest any win can take
  long throwsTried = 0;        // by the search
  bool capped = false;         // the search stopped at searchCap
  int samples = 0;
  int samplesFastening = 0;
  int playthroughs = 0;
  int playthroughWins = 0;
  double cpuSeconds = 0.0;
  std::string replay;  // the win's input, in the --replay format

  bool Passed() const { return loadErrors.empty() && failure.empty() && won; }
  double FastenShare() const { return samples > 0 ? static_cast<double>(samplesFastening) / samples : 0.0; }
  double WinShare() const { return playthroughs > 0 ? static_cast<double>(playthroughWins) / playthroughs : 0.0; }
};

// The file a level's recorded win is kept in (assets/replays/levels): the scene file's own
// name, "level_07.jsonl", whatever the level's place in the build list.
std::string RecordedWinFileName(const LevelRef& level);
// The file a level's winning replay is written to: its two-digit build index ("01.jsonl"),
// else, outside the build list, its recorded win's name.
std::string ReplayFileName(const LevelRef& level);

// The report as text and back, for a level checked in a copy of the process.
std::string EncodeReport(const LevelReport& report);
LevelReport DecodeReport(const std::string& text);

// CheckLevel in a forked copy: a level that crashes the game is reported, not fatal, and no
// level's leftovers reach the next.
LevelReport CheckLevelApart(const LevelRef& level, const CheckOptions& options);

// Loads the level, searches for a win by trying candidate drags at each moment the game allows
// a throw (each continuation in a forked copy of the level as it stands then), and samples
// random drags and random play from the start.
LevelReport CheckLevel(const LevelRef& level, const CheckOptions& options);

// The candidate drags at one moment: aimed at each target (what is left to reach) at a few
// angles above it and a few lengths, nearest target first, then a ring of directions.
std::vector<Drag> CandidateDrags(glm::vec2 handle, const std::vector<glm::vec2>& targets, float maxDrag);

}  // namespace airlift
