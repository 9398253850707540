#include "app/tools/level_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "app/tools/drag_dice.h"
#include "app/tools/forked_run.h"

#include <nlohmann/json.hpp>

namespace airlift {
namespace {

constexpr float kPi = 3.14159265358979f;

// What a search below one moment found, as it travels up from a forked copy.
struct Found {
  bool win = false;
  int throws = 0;
  long tried = 0;
  bool capped = false;
  bool sawHook = false;  // some throw caught a hook
  std::string replay;

  std::string Encode() const {
    return std::to_string(win) + " " + std::to_string(throws) + " " + std::to_string(tried) + " " +
           std::to_string(capped) + " " + std::to_string(sawHook) + "\n" + replay;
  }
  static Found Decode(const std::string& text) {
    Found found;
    std::istringstream in(text);
    int win = 0;
    int capped = 0;
    int sawHook = 0;
    in >> win >> found.throws >> found.tried >> capped >> sawHook;
    found.win = win != 0;
    found.capped = capped != 0;
    found.sawHook = sawHook != 0;
    const size_t newline = text.find('\n');
    if (newline != std::string::npos) found.replay = text.substr(newline + 1);
    return found;
  }
};

struct SearchLimits {
  std::string level;
  long cap = 0;
  int maxThrows = 0;
  // Progressing throws tried per set of fastened bots: candidates that fasten the same bots
  // lead to much the same state, so a dead end there is not explored over and over.
  int triesPerOutcome = 2;
  const std::function<void(const std::string&, long)>* progress = nullptr;
};

glm::vec2 Rotate(glm::vec2 v, float degrees) {
  const float r = degrees * kPi / 180.0f;
  const float c = std::cos(r);
  const float s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// Depth-first from the moment `session` stands at (a throw may be made): each candidate is
// thrown in a forked copy, and a copy whose throw fastened a bot (or caught a hook, while
// `hooks` allows) searches on from there itself. `tried` counts the throws of the whole level
// before this moment.
Found Search(LevelSession& session, int throwsMade, int hooks, long tried, const SearchLimits& limits) {
  Found result;
  std::map<std::string, int> outcomes;
  const std::vector<Drag> candidates =
      CandidateDrags(session.HandleOnScreen(), session.TargetsOnScreen(), session.MaxDragPixels());
  for (const Drag& drag : candidates) {
    if (tried + result.tried >= limits.cap) {
      result.capped = true;
      break;
    }
    if (limits.progress && *limits.progress) (*limits.progress)(limits.level, tried + result.tried);
    const long before = tried + result.tried;
    // The copy answers with the outcome it reached (empty when the throw made no progress)
    // on the first line, then what it found below it.
    const std::optional<std::string> answer = RunForked([&] {
      const ThrowOutcome outcome = session.Throw(drag, /*stopOnMiss=*/true);
      Found below;
      below.sawHook = outcome.hooked;
      if (outcome.won) {
        below.win = true;
        below.throws = throwsMade + 1;
        below.replay = session.ReplayText();
        return "won\n" + below.Encode();
      }
      const bool useHook = outcome.fastened == 0 && outcome.hooked && hooks > 0;
      if (outcome.decided || outcome.stuck || (outcome.fastened == 0 && !useHook)) return "\n" + below.Encode();
      const std::string reached = session.FastenedSignature() + (useHook ? "+hook" : "");
      // The copy holds the parent's tally as it was at the fork.
      const auto seen = outcomes.find(reached);
      if (throwsMade + 1 >= limits.maxThrows || (seen != outcomes.end() && seen->second >= limits.triesPerOutcome)) {
        return reached + "\n" + below.Encode();
      }
      below = Search(session, throwsMade + 1, useHook ? hooks - 1 : hooks, before + 1, limits);
      return reached + "\n" + below.Encode();
    });
    ++result.tried;
    if (!answer) continue;
    const size_t newline = answer->find('\n');
    if (newline == std::string::npos) continue;
    const std::string reached = answer->substr(0, newline);
    if (!reached.empty()) ++outcomes[reached];
    const Found below = Found::Decode(answer->substr(newline + 1));
    result.tried += below.tried;
    result.capped = result.capped || below.capped;
    result.sawHook = result.sawHook || below.sawHook;
    if (below.win) {
      Found win = below;
      win.tried = result.tried;
      win.capped = result.capped;
      win.sawHook = result.sawHook;
      return win;
    }
  }
  return result;
}

// Random play from the moment `session` stands at, up to `throws` throws; true when it wins.
// A throw that misses (nothing fastened when the game reels it back) is taken back: the next
// drag is made from the moment before it, which is where the reel-in returns the handle, and
// the frames of the reel-in are saved. Each throw is made in a forked copy; one that made
// progress plays on from there itself.
bool RandomPlay(LevelSession& session, DragDice& dice, float maxDrag, int throws) {
  while (throws-- > 0) {
    const Drag drag = dice.Roll(maxDrag);
    const std::optional<std::string> answer = RunForked([&] {
      const ThrowOutcome outcome = session.Throw(drag, /*stopOnMiss=*/true);
      if (outcome.missed) return std::string("miss");
      if (outcome.won) return std::string("won");
      if (outcome.decided || outcome.stuck) return std::string("lost");
      return std::string(RandomPlay(session, dice, maxDrag, throws) ? "won" : "lost");
    });
    if (!answer) return false;
    if (*answer != "miss") return *answer == "won";
  }
  return false;
}

}  // namespace

std::vector<Drag> CandidateDrags(glm::vec2 handle, const std::vector<glm::vec2>& targets, float maxDrag) {
  std::vector<Drag> drags;
  auto add = [&](glm::vec2 drag) {
    for (const Drag& d : drags) {
      if (glm::distance(d.drag, drag) < 0.04f * maxDrag) return;
    }
    drags.push_back({drag});
  };
  std::vector<glm::vec2> sorted = targets;
  std::sort(sorted.begin(), sorted.end(),
            [&](glm::vec2 a, glm::vec2 b) { return glm::distance(a, handle) < glm::distance(b, handle); });
  // Straight at it first: a hard throw flies nearly straight; softer ones fall, so they aim higher.
  const float lengths[] = {1.0f, 0.8f, 0.6f};
  const float lifts[] = {0.0f, 10.0f, 20.0f, -8.0f, 35.0f};
  for (const glm::vec2& target : sorted) {
    const glm::vec2 to = target - handle;
    if (glm::length(to) < 1.0f) continue;
    const glm::vec2 dir = glm::normalize(to);
    // Lifting turns the direction towards straight up, whichever side the target is on.
    const float side = dir.x >= 0.0f ? 1.0f : -1.0f;
    for (const float length : lengths) {
      for (const float lift : lifts) add(Rotate(dir, side * lift) * (length * maxDrag));
    }
  }
  constexpr int kRing = 16;
  for (const float length : {1.0f, 0.6f}) {
    for (int i = 0; i < kRing; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / kRing;
      add(glm::vec2(std::cos(a), std::sin(a)) * (length * maxDrag));
    }
  }
  return drags;
}

LevelReport CheckLevel(const LevelRef& level, const CheckOptions& options) {
  const double cpuStart = CpuSecondsWithChildren();
  LevelReport report;
  report.level = level;
  // A data folder of its own, empty as a player's first launch is (and as the replay's run in
  // a fresh folder is): no progress of a level checked before reaches this one.
  const std::filesystem::path dataDir =
      options.dataDir / ("level-" + std::to_string(level.buildIndex) + "-" + std::filesystem::path(level.path).stem().string());
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
  std::filesystem::create_directories(dataDir, ec);
  LevelSession session(options.assetsRoot.empty() ? DefaultAssetsRoot() : options.assetsRoot, dataDir);
  const bool loaded = session.Load(level);
  report.loadErrors = session.Errors();
  std::string why;
  if (!loaded) {
    report.failure = "the scene could not be read";
  } else if (!session.Start(why)) {
    report.failure = why;
  }
  report.helicopter = session.Helicopter();
  report.bots = session.Bots();
  report.throwsNeeded = session.ThrowsNeeded();
  if (!report.failure.empty()) {
    report.cpuSeconds = CpuSecondsWithChildren() - cpuStart;
    return report;
  }

  // The search: no throws at hooks first, so that the first win found is also the shortest
  // there is among the candidates; then with one hook throw more at a time.
  SearchLimits limits;
  limits.level = level.path;
  limits.cap = options.searchCap;
  limits.progress = &options.progress;
  // A level where no throw ever caught a hook has nothing more to find with hooks allowed.
  bool sawHook = true;
  for (int hooks = 0; hooks <= options.extraHooks && sawHook && !report.won && !report.capped; ++hooks) {
    limits.maxThrows = report.throwsNeeded + hooks;
    const Found found = Search(session, 0, hooks, report.throwsTried, limits);
    report.throwsTried += found.tried;
    report.capped = found.capped;
    sawHook = found.sawHook;
    if (found.win) {
      report.won = true;
      report.throws = found.throws;
      report.replay = found.replay;
    }
  }

  // Random drags from the start; the first few are played on to the end with more random
  // drags. A level whose rope starts at a bot is decided by reaching the helicopter; a
  // helicopter level only ends in a win, so its random play stops after a number of throws.
  DragDice dice(options.seed);
  const int throwLimit = 3 * report.throwsNeeded + 4;
  const float maxDrag = session.MaxDragPixels();
  for (int i = 0; i < options.samples; ++i) {
    const Drag first = dice.Roll(maxDrag);
    const bool playOn = i < options.playthroughs;
    // Each sample's later drags come from its own dice, so that the samples do not depend
    // on how far the others went.
    const uint64_t sampleSeed = static_cast<uint64_t>(dice.Next() * 9007199254740992.0);
    const std::optional<std::string> answer = RunForked([&] {
      if (!playOn) return std::string(session.ThrowFastens(first) ? "1 0" : "0 0");
      DragDice later(sampleSeed);
      const std::optional<std::string> thrown = RunForked([&] {
        const ThrowOutcome outcome = session.Throw(first, /*stopOnMiss=*/true);
        if (outcome.missed) return std::string("miss");
        const bool won = outcome.won || (!outcome.decided && !outcome.stuck &&
                                         RandomPlay(session, later, maxDrag, throwLimit - 1));
        return std::string(outcome.fastened > 0 ? "1 " : "0 ") + (won ? "1" : "0");
      });
      if (!thrown) return std::string("0 0");
      if (*thrown != "miss") return *thrown;
      return std::string("0 ") + (RandomPlay(session, later, maxDrag, throwLimit - 1) ? "1" : "0");
    });
    if (!answer) continue;
    ++report.samples;
    report.samplesFastening += (*answer)[0] == '1' ? 1 : 0;
    if (playOn) {
      ++report.playthroughs;
      report.playthroughWins += answer->size() > 2 && (*answer)[2] == '1' ? 1 : 0;
    }
    if (options.progress && i % 10 == 0) options.progress(level.path, report.throwsTried + i);
  }
  report.cpuSeconds = CpuSecondsWithChildren() - cpuStart;
  return report;
}

std::string RecordedWinFileName(const LevelRef& level) {
  return std::filesystem::path(level.path).stem().string() + ".jsonl";
}

std::string ReplayFileName(const LevelRef& level) {
  if (level.buildIndex < 0) return RecordedWinFileName(level);
  char name[32];
  std::snprintf(name, sizeof name, "%02d.jsonl", level.buildIndex);
  return name;
}

std::string EncodeReport(const LevelReport& r) {
  return nlohmann::json({{"path", r.level.path}, {"buildIndex", r.level.buildIndex}, {"name", r.name},
                         {"loadErrors", r.loadErrors}, {"failure", r.failure}, {"helicopter", r.helicopter},
                         {"bots", r.bots}, {"won", r.won}, {"throws", r.throws}, {"throwsNeeded", r.throwsNeeded},
                         {"throwsTried", r.throwsTried}, {"capped", r.capped}, {"samples", r.samples},
                         {"samplesFastening", r.samplesFastening}, {"playthroughs", r.playthroughs},
                         {"playthroughWins", r.playthroughWins}, {"cpuSeconds", r.cpuSeconds}, {"replay", r.replay}})
      .dump();
}

LevelReport DecodeReport(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text);
  LevelReport r;
  r.level = {j.at("path").get<std::string>(), j.at("buildIndex").get<int>()};
  r.name = j.at("name").get<std::string>();
  r.loadErrors = j.at("loadErrors").get<std::vector<std::string>>();
  r.failure = j.at("failure").get<std::string>();
  r.helicopter = j.at("helicopter").get<bool>();
  r.bots = j.at("bots").get<int>();
  r.won = j.at("won").get<bool>();
  r.throws = j.at("throws").get<int>();
  r.throwsNeeded = j.at("throwsNeeded").get<int>();
  r.throwsTried = j.at("throwsTried").get<long>();
  r.capped = j.at("capped").get<bool>();
  r.samples = j.at("samples").get<int>();
  r.samplesFastening = j.at("samplesFastening").get<int>();
  r.playthroughs = j.at("playthroughs").get<int>();
  r.playthroughWins = j.at("playthroughWins").get<int>();
  r.cpuSeconds = j.at("cpuSeconds").get<double>();
  r.replay = j.at("replay").get<std::string>();
  return r;
}

LevelReport CheckLevelApart(const LevelRef& level, const CheckOptions& options) {
  const double cpuStart = CpuSecondsWithChildren();
  const std::optional<std::string> answer = RunForked([&] { return EncodeReport(CheckLevel(level, options)); });
  if (answer) {
    LevelReport report = DecodeReport(*answer);
    // Counted here, so that the copy's own teardown and the fork are in too.
    report.cpuSeconds = CpuSecondsWithChildren() - cpuStart;
    return report;
  }
  LevelReport report;
  report.level = level;
  report.failure = "the game crashed while the level was checked";
  report.cpuSeconds = CpuSecondsWithChildren() - cpuStart;
  return report;
}

}  // namespace airlift
