#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tools/level_check.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

using testing::BuiltProgram;
using testing::ProgramRun;
using testing::RunProgram;

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A copy of the game's assets whose build list is the checker's fixture levels:
//   1 check_heli (helicopter, winnable), 2 check_bot (bot-first, winnable),
//   3 check_unreachable (a bot out of any rope's reach).
class CheckerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path source = AIRLIFT_SOURCE_DIR;
    std::filesystem::copy(source / "assets", Assets(), std::filesystem::copy_options::recursive);
    for (const char* level : {"check_heli.json", "check_bot.json", "check_unreachable.json"}) {
      std::filesystem::copy_file(source / "tests/app/check/levels" / level, Assets() / "scenes" / level);
    }
    std::ofstream(Assets() / "scenes/build.json")
        << R"(["scenes/demo.json", "scenes/check_heli.json", "scenes/check_bot.json", "scenes/check_unreachable.json"])";
  }
  std::filesystem::path Assets() const { return _folder.Path() / "assets"; }
  const std::filesystem::path& Folder() const { return _folder.Path(); }
  std::vector<std::string> Env() const { return {"AIRLIFT_ASSETS_DIR=" + Assets().string(), "SDL_VIDEODRIVER=offscreen"}; }
  ProgramRun Check(std::vector<std::string> args) const {
    return RunProgram(BuiltProgram("airlift-check"), args, Folder(), Env());
  }

 private:
  testing::TempFolder _folder;
};

TEST_F(CheckerFixture, WinsBothKindsOfLevelAndTheirReplaysWinInTheGame) {
  const ProgramRun run = Check({"1", "2", "--samples", "20", "--playthroughs", "2", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  ASSERT_EQ(report["levels"].size(), 2u) << run.out;
  const char* kinds[] = {"helicopter", "bot-first"};
  for (size_t i = 0; i < 2; ++i) {
    const nlohmann::json& level = report["levels"][i];
    SCOPED_TRACE(level.dump());
    EXPECT_EQ(level["kind"], kinds[i]);
    EXPECT_EQ(level["bots"], 2);
    EXPECT_TRUE(level["won"].get<bool>());
    // Two bots on a helicopter's rope, or a second bot and the helicopter from a bot's.
    EXPECT_EQ(level["throws"], 2);
    EXPECT_EQ(level["samples"], 20);
    EXPECT_EQ(level["playthroughs"], 2);
    EXPECT_GT(level["cpuSeconds"].get<double>(), 0.0);
    EXPECT_TRUE(level["loadErrors"].empty());
  }

  // Each replay, played by the game itself, wins its level: the level's best stars are written
  // to the progress store. Headless, as it draws nothing it plays the same frames as a window
  // does (the same state checksum) in a fraction of the time software rendering takes.
  for (int index : {1, 2}) {
    const std::string replay = "out/check/0" + std::to_string(index) + ".jsonl";
    ASSERT_TRUE(std::filesystem::exists(Folder() / replay)) << replay;
    const std::filesystem::path data = Folder() / ("data" + std::to_string(index));
    const ProgramRun played = RunProgram(BuiltProgram("airlift"),
                                         {"--headless", "--scene", std::to_string(index), "--replay", replay, "--data-dir", data.string()},
                                         Folder(), Env());
    ASSERT_EQ(played.exitCode, 0) << played.out << played.err;
    const nlohmann::json prefs = nlohmann::json::parse(ReadText(data / "prefs.json"));
    EXPECT_GE(prefs["ints"].value("Level" + std::to_string(index), 0), 1) << replay << "\n" << prefs.dump();
  }
}

TEST_F(CheckerFixture, ALevelThatCannotBeWonFailsTheRunByName) {
  const ProgramRun run = Check({"1", "3", "--no-sampling"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("level 3 scenes/check_unreachable.json: no win found"), std::string::npos) << run.err;
  // The winnable level beside it still passes and gets its replay; the other gets none.
  EXPECT_EQ(run.err.find("check_heli"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::exists(Folder() / "out/check/01.jsonl"));
  EXPECT_FALSE(std::filesystem::exists(Folder() / "out/check/03.jsonl"));
  // A log gets plain rows, no progress line.
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  EXPECT_NE(run.out.find("check_unreachable.json"), std::string::npos) << run.out;
}

TEST_F(CheckerFixture, LoadErrorsNameTheFileAndTheJsonPath) {
  std::string scene = ReadText(Assets() / "scenes/check_heli.json");
  const std::string good = R"({ "type": "AnalyticsHandler" })";
  ASSERT_NE(scene.find(good), std::string::npos);
  scene.replace(scene.find(good), good.size(), R"({ "type": "AnalyticsHandlr" })");
  std::ofstream(Assets() / "scenes/check_broken.json") << scene;
  const ProgramRun run = Check({"scenes/check_broken.json", "--no-sampling"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("level scenes/check_broken.json: load error: scenes/check_broken.json: objects["),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("AnalyticsHandlr"), std::string::npos) << run.err;
}

TEST(CandidateDrags, AimAtWhatIsLeftFirstAndStayWithinTheLongestDrag) {
  constexpr float kMax = 320.0f;
  const struct {
    const char* what;
    glm::vec2 handle;
    std::vector<glm::vec2> targets;
  } cases[] = {
      {"one bot below left", {270, 670}, {{114, 360}}},
      {"two bots, the nearer second", {270, 670}, {{426, 240}, {150, 600}}},
      {"nothing left to aim at", {270, 670}, {}},
      {"a target on the handle", {270, 670}, {{270, 670}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Drag> drags = CandidateDrags(c.handle, c.targets, kMax);
    // A few dozen: enough directions to find a way round, few enough to try them all.
    EXPECT_GE(drags.size(), 24u);
    EXPECT_LE(drags.size(), 80u);
    for (size_t i = 0; i < drags.size(); ++i) {
      EXPECT_LE(glm::length(drags[i].drag), kMax + 0.01f);
      EXPECT_GT(glm::length(drags[i].drag), 0.1f * kMax);
      for (size_t j = 0; j < i; ++j) EXPECT_GT(glm::distance(drags[i].drag, drags[j].drag), 1.0f) << i << " " << j;
    }
    // The first drag is a full-length one straight at the nearest target.
    glm::vec2 nearest{0.0f};
    float best = 1e9f;
    for (const glm::vec2& t : c.targets) {
      if (glm::distance(t, c.handle) >= 1.0f && glm::distance(t, c.handle) < best) {
        best = glm::distance(t, c.handle);
        nearest = t;
      }
    }
    if (best < 1e9f) {
      const glm::vec2 aim = glm::normalize(nearest - c.handle) * kMax;
      EXPECT_LT(glm::distance(drags.front().drag, aim), 0.5f) << drags.front().drag.x << " " << drags.front().drag.y;
    }
  }
}

// The soak finds a level's recorded win by this name, and the level tests by the same stem;
// the checker writes a build-list level's replay by its index.
TEST(ReplayFileNames, ARecordedWinIsNamedAfterTheSceneAndACheckedOneAfterItsIndex) {
  struct Case {
    LevelRef level;
    const char* recorded;
    const char* written;
  };
  const Case cases[] = {
      {{"scenes/level_07.json", 7}, "level_07.jsonl", "07.jsonl"},
      {{"scenes/level_07.json", 12}, "level_07.jsonl", "12.jsonl"},
      {{"scenes/check_heli.json", -1}, "check_heli.jsonl", "check_heli.jsonl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level.path + " " + std::to_string(c.level.buildIndex));
    EXPECT_EQ(RecordedWinFileName(c.level), c.recorded);
    EXPECT_EQ(ReplayFileName(c.level), c.written);
  }
}

}  // namespace
}  // namespace airlift
