#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>

#include "engine/platform/atomic_file.h"
#include "engine/platform/preferences.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

using airlift::testing::TempFolder;

// Texts of varying length, so that a short file could not pass for a whole one.
std::string TextFor(std::int64_t counter) {
  return "t" + std::to_string(counter) + std::string(static_cast<std::size_t>(counter % 97) * 3, '#');
}

// The child: continue the counter from the file, and after both writes of a step
// tell the parent which counter is safely on disk. Only the store and write(2) run
// here (no test macros, no exit handlers: the child of a sanitized process ends
// with _exit).
[[noreturn]] void RunWriter(const std::filesystem::path& folder, int ackFd) {
  Preferences prefs(folder);
  for (std::int32_t counter = prefs.GetInt("counter") + 1;; ++counter) {
    // The text leads: a restart from the counter then repeats the step it was in.
    prefs.SetString("text", TextFor(counter));
    prefs.SetInt("counter", counter);
    if (::write(ackFd, &counter, sizeof(counter)) != static_cast<ssize_t>(sizeof(counter))) ::_exit(1);
  }
}

// The last counter the child acknowledged, or `none`.
std::int32_t LastAcknowledged(int fd, std::int32_t none) {
  std::int32_t last = none;
  std::int32_t value = 0;
  std::size_t filled = 0;
  char* bytes = reinterpret_cast<char*>(&value);
  for (;;) {
    ssize_t got = ::read(fd, bytes + filled, sizeof(value) - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled == sizeof(value)) {
      last = value;
      filled = 0;
    }
  }
  return last;
}

// A writer killed at random moments (inside a write, between the temporary file and
// the rename, while opening) leaves a file that parses and holds either the value
// before or after the step it was in, and at most one stray temporary file.
TEST(PreferencesKillTest, AWriterKilledAtAnyMomentLosesNothing) {
  TempFolder folder;
  const std::filesystem::path file = folder.Path() / "prefs.json";
  {
    Preferences prefs(folder.Path());
    prefs.SetInt("keep", 42);
    prefs.SetFloat("keepFloat", 0.1f);
    prefs.SetString("keepText", "still here");
  }
  const std::string temporaryPrefix = TemporaryFilePrefix(file);

  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delayUs(0, 6000);
  std::int32_t onDisk = 0;
  int rounds = 0;
  int roundsWithProgress = 0;
  // Bounded in rounds and in time, so that a slow disk only shortens the run.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  for (; rounds < 200 && std::chrono::steady_clock::now() < deadline; ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      RunWriter(folder.Path(), fds[1]);
    }
    ::close(fds[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    const std::int32_t acknowledged = LastAcknowledged(fds[0], onDisk);
    ::close(fds[0]);

    int temporaries = 0;
    for (const std::string& name : TempFolder::Names(folder.Path())) {
      if (name.rfind(temporaryPrefix, 0) == 0) ++temporaries;
      EXPECT_EQ(name.find(".damaged-"), std::string::npos) << name;
    }
    EXPECT_LE(temporaries, 1);

    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.is_open()) << "the preference file is missing";
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << "a broken file after the kill:\n" << text;
    EXPECT_EQ(document["ints"]["keep"], 42);
    EXPECT_EQ(document["floats"]["keepFloat"].get<float>(), 0.1f);
    EXPECT_EQ(document["strings"]["keepText"], "still here");

    // The child was either before its next step's first write or inside that step.
    const std::int32_t counter = document["ints"].value("counter", 0);
    EXPECT_TRUE(counter == acknowledged || counter == acknowledged + 1)
        << "on disk " << counter << ", acknowledged " << acknowledged;
    // The text leads the counter by at most one step (absent before the first step).
    const std::string stored = document["strings"].value("text", "(absent)");
    const std::string current = counter > 0 ? TextFor(counter) : "(absent)";
    EXPECT_TRUE(stored == current || stored == TextFor(counter + 1))
        << "counter " << counter << " with text " << stored;
    ASSERT_GE(counter, onDisk) << "a value went backwards";
    if (counter > onDisk) ++roundsWithProgress;
    onDisk = counter;
    if (HasFailure()) return;
  }

  EXPECT_GE(rounds, 20) << "too few rounds to mean anything";
  EXPECT_GT(roundsWithProgress, 0);
  Preferences prefs(folder.Path());
  EXPECT_EQ(prefs.GetInt("counter"), onDisk);
  EXPECT_EQ(prefs.GetInt("keep"), 42);
  RecordProperty("rounds", rounds);
  RecordProperty("rounds_with_progress", roundsWithProgress);
  RecordProperty("final_counter", onDisk);
}

}  // namespace
}  // namespace airlift
