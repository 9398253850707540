#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

using testing::BuiltProgram;
using testing::ProgramRun;
using testing::RunProgram;

// The lines of one kind: "play ..." lines are what was played, in order, and carry no timing.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(start, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// A copy of the game's assets with the checker's two winnable fixture levels beside the real
// ones; each test writes the build list it needs.
class SoakFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path source = AIRLIFT_SOURCE_DIR;
    std::filesystem::copy(source / "assets", Assets(), std::filesystem::copy_options::recursive);
    for (const char* level : {"check_heli.json", "check_bot.json"}) {
      std::filesystem::copy_file(source / "tests/app/check/levels" / level, Assets() / "scenes" / level);
    }
  }
  void BuildList(const std::string& text) const { std::ofstream(Assets() / "scenes/build.json") << text; }
  std::filesystem::path Assets() const { return _folder.Path() / "assets"; }
  ProgramRun Soak(std::vector<std::string> args) const {
    return RunProgram(BuiltProgram("airlift-soak"), args, _folder.Path(), {"AIRLIFT_ASSETS_DIR=" + Assets().string()});
  }

 private:
  testing::TempFolder _folder;
};

// One round of a build list with a start scene and both kinds of level: the start scene is
// visited, each level is played by the replay the checker finds (there is no replay folder)
// and then by random drags; the same seed plays the same round again, play for play.
TEST_F(SoakFixture, PlaysEachLevelByReplayAndRandomDragsAndTheSeedPlaysItAgain) {
  BuildList(R"(["scenes/first_scene.json", "scenes/check_heli.json", "scenes/check_bot.json"])");
  const std::vector<std::string> args = {"--cycles", "1", "--seed", "2", "--replays", "none"};
  const ProgramRun first = Soak(args);
  ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("seed 2"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("replays 2 ("), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("random plays 2 ("), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("in 1 rounds"), std::string::npos) << first.out;
  // A replay that does not win is a warning with the play's line, so the plays are both kinds.
  std::vector<std::string> plays;
  std::istringstream lines(first.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("play ", 0) == 0 || line.rfind("warning: play ", 0) == 0) plays.push_back(line);
  }
  ASSERT_EQ(plays.size(), 5u) << first.out;
  EXPECT_NE(plays[0].find("scene 0 scenes/first_scene.json, not a level"), std::string::npos) << plays[0];
  EXPECT_NE(plays[1].find("level 1 scenes/check_heli.json, replay: won"), std::string::npos) << plays[1];
  EXPECT_NE(plays[2].find("level 1 scenes/check_heli.json, random: "), std::string::npos) << plays[2];
  EXPECT_NE(plays[3].find("level 2 scenes/check_bot.json, replay: "), std::string::npos) << plays[3];
  EXPECT_NE(plays[4].find("level 2 scenes/check_bot.json, random: "), std::string::npos) << plays[4];

  const ProgramRun again = Soak(args);
  ASSERT_EQ(again.exitCode, 0) << again.out << again.err;
  EXPECT_EQ(LinesStarting(again.out, "play "), LinesStarting(first.out, "play "));
  EXPECT_EQ(LinesStarting(again.out, "warning:"), LinesStarting(first.out, "warning:"));
}

// The recorded wins were made from a fresh start. Played after other levels in one process,
// a replay once met the game's random numbers where the plays before had left them, and
// level 2's win lost every time it followed level 1's random play.
TEST_F(SoakFixture, EveryRecordedWinWinsAfterTheLevelsPlayedBeforeIt) {
  BuildList(R"(["scenes/first_scene.json", "scenes/level_01.json", "scenes/level_02.json"])");
  const std::filesystem::path wins = std::filesystem::path(AIRLIFT_SOURCE_DIR) / "assets/replays/levels";
  const ProgramRun run = Soak({"--cycles", "1", "--seed", "1", "--replays", wins.string()});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("replays 2 (2 won)"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("replay: not won"), std::string::npos) << run.out;
}

// Found by this soak: in the helicopter fixture, random play with seeds 7 and 4 blew the
// rope up. The handle thrown right after a reel-in had brought the rope to its shortest (six
// particles, pinned to the helicopter and to the handle) left tension impulses of about -200
// in its lambdas; two frames later the inner particles swung +-2000 m within one substep
// and were NaN the frame after. Level 1 did the same within a minute (--seed 1, play 2).
TEST_F(SoakFixture, RandomPlayKeepsTheRopeFiniteWhenTheHandleIsThrownJustAfterItsReelIn) {
  BuildList(R"(["scenes/first_scene.json", "scenes/check_heli.json"])");
  for (const char* seed : {"7", "4"}) {
    const ProgramRun run = Soak({"--cycles", "1", "--seed", seed, "--replays", "none"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  }
}

// A soak that could play no level fails rather than passing on nothing.
TEST_F(SoakFixture, FailsWhenItPlayedFewerLevelsThanAskedFor) {
  BuildList(R"(["scenes/first_scene.json"])");
  const ProgramRun run = Soak({"--cycles", "1", "--seed", "3", "--min-plays", "1"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("only 0 level plays, fewer than the 1 asked for"), std::string::npos) << run.err;
}

TEST_F(SoakFixture, ABrokenBuildListIsReportedByName) {
  BuildList("[\"scenes/first_scene.json\",");
  const ProgramRun run = Soak({"--cycles", "1"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("build.json"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("the build list names no scene"), std::string::npos) << run.err;
}

TEST_F(SoakFixture, RefusesABadCommandLine) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--minutes", "0"}, "--minutes needs a time above 0"},
      {{"--minutes", "nan"}, "--minutes needs a time above 0"},
      {{"--cycles", "two"}, "--cycles needs a count of at least 1"},
      {{"--seed", "-4"}, "--seed needs a whole number"},
      {{"--seed"}, "--seed needs a whole number"},
      {{"--replays"}, "--replays needs a folder"},
      {{"--fast"}, "unknown argument '--fast'"},
  };
  for (const auto& [args, message] : cases) {
    const ProgramRun run = Soak(args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << "\n" << run.err;
    EXPECT_NE(run.err.find("airlift-soak: " + message), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace airlift
