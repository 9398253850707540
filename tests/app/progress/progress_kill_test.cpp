// The game killed (SIGKILL) at random moments while it plays and wins a level never loses the
// progress stored before: after every kill the preference file holds, for each key, either the
// value from before the run or the one the run stores, and a win's stars and money come together.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/platform/preferences.h"
#include "tests/support/full_level.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Values = std::map<std::string, std::int32_t>;

// Level 1 of config/game.json pays this on a win.
constexpr int kRevenue = 50;
// Random kill moments; half of them near the moment the win is stored.
constexpr int kKills = 16;

// What a player had stored before this run: money, the best stars of levels, which levels are
// unlocked, a setting.
const Values kBefore = {{"Money", 100},           {"Level1", 1},           {"Level2", 3},
                        {"LevelIsUnlocked1", 1}, {"LevelIsUnlocked2", 1}, {"Haptic", 0}};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Play, then a throw that fastens the left bot and one that fastens the right bot: a win.
fs::path MakeReplay(const fs::path& root) {
  const fs::path replay = root / "win.jsonl";
  std::ofstream(replay) << R"({"frame": 20, "press": [270, 220]}
{"frame": 22, "release": [270, 220]}
{"frame": 80, "press": [345, 530]}
{"frame": 84, "move": [270, 480]}
{"frame": 90, "release": [205, 430]}
{"frame": 230, "press": [180, 490]}
{"frame": 234, "move": [270, 480]}
{"frame": 240, "release": [360, 470]}
)";
  return replay;
}

class Game {
 public:
  Game(const fs::path& assets, const fs::path& replay, const fs::path& data) {
    _args = {AIRLIFT_GAME_EXECUTABLE, "--headless",    "--scene",  "1", "--replay", replay.string(),
             "--data-dir",            data.string(), "--frames", "480"};
    _env = {"AIRLIFT_ASSETS_DIR=" + assets.string(), "ASAN_OPTIONS=detect_leaks=0"};
    for (char** e = environ; *e; ++e) {
      const std::string entry(*e);
      if (!entry.starts_with("AIRLIFT_ASSETS_DIR=") && !entry.starts_with("ASAN_OPTIONS=")) _env.push_back(entry);
    }
  }

  pid_t Start() const {
    std::vector<char*> argv;
    for (const std::string& a : _args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : _env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? child : -1;
  }

 private:
  std::vector<std::string> _args;
  std::vector<std::string> _env;
};

// Exit status of a child that ran to its end; -1 when it was killed or not reaped.
int Wait(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The integers of the preference file as it lies on disk, or nullopt (with `problem`) when it
// is not a whole preference file.
std::optional<Values> ReadInts(const fs::path& file, std::string& problem) {
  const nlohmann::json json = nlohmann::json::parse(ReadText(file), nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    problem = "not JSON: '" + ReadText(file) + "'";
    return std::nullopt;
  }
  Values values;
  if (json.contains("ints")) {
    for (const auto& [key, value] : json["ints"].items()) {
      if (!value.is_number_integer()) {
        problem = "'" + key + "' is not an integer";
        return std::nullopt;
      }
      values[key] = value.get<std::int32_t>();
    }
  }
  return values;
}

void Restore(const fs::path& data, const std::string& before) {
  fs::remove_all(data);
  fs::create_directories(data);
  std::ofstream(data / airlift::Preferences::FileName, std::ios::binary) << before;
}

}  // namespace

TEST(ProgressUnderKill, AKillAtAnyMomentOfAWonLevelKeepsEveryStoredValueOldOrNew) {
  airlift::LogCapture quiet;
  airlift::testing::TempFolder root;
  const fs::path assets = airlift::testing::MakeFullLevelAssets(root.Path());
  const fs::path replay = MakeReplay(root.Path());
  const fs::path data = root.Path() / "data";
  const fs::path file = data / airlift::Preferences::FileName;
  {
    fs::create_directories(data);
    airlift::Preferences prefs(data);
    for (const auto& [key, value] : kBefore) prefs.SetInt(key, value);
  }
  const std::string before = ReadText(file);
  const Game game(assets, replay, data);

  // A whole run: it wins, and the moment the win reaches the file is watched for.
  const Clock::time_point start = Clock::now();
  const pid_t whole = game.Start();
  ASSERT_GT(whole, 0);
  std::optional<Clock::duration> won;
  for (int status = 0; ::waitpid(whole, &status, WNOHANG) == 0;) {
    std::string problem;
    const auto values = ReadInts(file, problem);
    if (!won && values && values->count("Money") && values->at("Money") != kBefore.at("Money")) {
      won = Clock::now() - start;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const Clock::duration length = Clock::now() - start;
  std::string problem;
  const std::optional<Values> after = ReadInts(file, problem);
  ASSERT_TRUE(after) << problem;
  Values expected = kBefore;
  expected["Money"] = kBefore.at("Money") + kRevenue;
  expected["Level1"] = 3;  // both bots: three stars
  for (const auto& [key, value] : expected) EXPECT_EQ(after->count(key) ? after->at(key) : -1, value) << key;
  ASSERT_TRUE(won) << "the replay did not win the level";

  std::mt19937 random(17);
  int killedBeforeWin = 0;
  int killedAfterWin = 0;
  for (int k = 0; k < kKills; ++k) {
    Restore(data, before);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(length).count();
    const auto near = std::chrono::duration_cast<std::chrono::microseconds>(*won).count();
    const std::int64_t delay =
        k % 2 == 0 ? std::uniform_int_distribution<std::int64_t>(0, whole)(random)
                   : std::uniform_int_distribution<std::int64_t>(near * 9 / 10, near * 11 / 10)(random);
    SCOPED_TRACE("kill " + std::to_string(k) + " after " + std::to_string(delay) + " us");
    const pid_t child = game.Start();
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    ::kill(child, SIGKILL);
    Wait(child);

    const std::optional<Values> found = ReadInts(file, problem);
    ASSERT_TRUE(found) << problem;
    for (const auto& [key, value] : kBefore) {
      ASSERT_TRUE(found->count(key)) << key << " was lost";
      EXPECT_TRUE(found->at(key) == value || found->at(key) == expected.at(key))
          << key << " = " << found->at(key) << ", neither " << value << " nor " << expected.at(key);
    }
    const bool paid = found->at("Money") == expected.at("Money");
    EXPECT_EQ(found->at("Level1") == expected.at("Level1"), paid) << "stars and money of a win are stored together";
    (paid ? killedAfterWin : killedBeforeWin) += 1;

    // The next start reads the same values and sets nothing aside.
    airlift::Preferences reopened(data);
    for (const auto& [key, value] : *found) EXPECT_EQ(reopened.GetInt(key, -1), value) << key;
    for (const fs::directory_entry& entry : fs::directory_iterator(data)) {
      EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    }
  }
  // Both sides of the win were hit, or the kills missed what they are for.
  EXPECT_GT(killedBeforeWin, 0);
  EXPECT_GT(killedAfterWin, 0);
}
