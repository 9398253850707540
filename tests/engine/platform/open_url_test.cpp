/*
 * Checks which addresses may be handed to the desktop's opener and how a program is started
 * without a shell or a remaining child. The OpenUrl tests replace the launcher with a Recorder, so
 * no browser starts and the exact argument list can be compared. The SpawnDetached tests start a
 * real program and look at its effect in a temporary folder, then at the error text for programs
 * that cannot run.
 */
#include "engine/platform/open_url.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/detached_process.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

// The launcher it hands out captures this, so a Recorder must stay in place and outlive each use
// of that launcher.
struct Recorder {
  std::vector<std::vector<std::string>> calls;
  bool result = true;
  ProgramLauncher Launcher() {
    return [this](const std::vector<std::string>& argv) {
      calls.push_back(argv);
      return result;
    };
  }
};

TEST(OpenUrl, RefusesEverythingButHttpAndHttps) {
  // The prefix has 20 characters, so the address is 20 over MaxUrlLength.
  const std::string tooLong = "https://example.com/" + std::string(MaxUrlLength, 'a');
  // Besides other schemes, the list has near misses ("httpx:", a missing colon), addresses without
  // a host, and blanks or control characters. The explicit length 22 is 20 characters, the NUL and
  // "x"; without it the string would end at the NUL.
  const std::vector<std::string> refused = {
      "",
      "ftp://example.com/file",
      "file:///etc/passwd",
      "javascript:alert(1)",
      "mailto:someone@example.com",
      "/usr/bin/xterm",
      "--help",
      "httpx://example.com",
      "https//example.com",
      "http://",
      "https:///etc/passwd",
      "https://?q=1",
      "https://example.com/a b",
      "https://example.com/\n--version",
      std::string("https://example.com/\0x", 22),
      "https://example.com/\x7f",
      tooLong,
  };
  for (const std::string& url : refused) {
    // Cut to 60 characters so that the overlong address does not flood the failure output.
    SCOPED_TRACE(url.substr(0, 60));
    LogCapture log;
    Recorder recorder;
    EXPECT_FALSE(OpenUrl(url, recorder.Launcher()));
    EXPECT_TRUE(recorder.calls.empty());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.Contains("OpenUrl: refused"));
    // The line stays one line whatever the address holds.
    EXPECT_EQ(log.Lines()[0].text.find('\n'), std::string::npos);
  }
}

TEST(OpenUrl, PassesTheAddressAsTheOnlyArgument) {
  // The scheme and host are accepted in any mix of case, and a bare host without a path is enough.
  const std::vector<std::string> accepted = {
      "https://example.com/privacy",
      "HTTP://Example.COM",
      "http://localhost:8080/a#b",
      // Shell syntax means nothing when there is no shell.
      "https://example.com/?q=a;touch%20x&r=$(id)|`id`'\"",
  };
  for (const std::string& url : accepted) {
    SCOPED_TRACE(url);
    LogCapture log;
    Recorder recorder;
    EXPECT_TRUE(OpenUrl(url, recorder.Launcher()));
    ASSERT_EQ(recorder.calls.size(), 1u);
    // Comparing the whole list shows that the address is neither rewritten nor split, and that no
    // further argument is added.
    EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", url}));
    EXPECT_TRUE(log.Lines().empty());
  }
}

TEST(OpenUrl, ReportsAFailedLaunch) {
  Recorder recorder;
  recorder.result = false;
  EXPECT_FALSE(OpenUrl("https://example.com", recorder.Launcher()));
  EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST(OpenUrl, ProcessWideLauncherCanBeReplacedAndRestored) {
  Recorder recorder;
  ProgramLauncher previous = SetUrlLauncher(recorder.Launcher());
  EXPECT_TRUE(OpenUrl("https://example.com/terms"));
  EXPECT_FALSE(OpenUrl("ftp://example.com"));
  // The recorder's launcher is taken out before the ASSERT below, which could leave the test early
  // and let a launcher with a dangling pointer remain for the process.
  ProgramLauncher mine = SetUrlLauncher(std::move(previous));
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0][1], "https://example.com/terms");
  EXPECT_TRUE(static_cast<bool>(mine));
}

// Polls because the started program is not a child that could be waited for. It gives up after
// 1000 waits of 10 ms, about ten seconds, and the last check decides.
bool WaitForFile(const std::filesystem::path& path) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::filesystem::exists(path);
}

TEST(SpawnDetached, GivesEachArgumentAsItIsAndLeavesNoChild) {
  airlift::testing::TempFolder folder;
  // Would make other files if anything split or expanded it.
  const std::string name = "a b;touch evil $(touch evil2) `touch evil3` 'q'";
  const std::filesystem::path target = folder.Path() / name;
  std::string error;
  ASSERT_TRUE(SpawnDetached({"touch", target.string()}, &error)) << error;
  ASSERT_TRUE(WaitForFile(target));
  EXPECT_EQ(airlift::testing::TempFolder::Names(folder.Path()), std::set<std::string>{name});
  // The intermediate child has been reaped and the program is not ours to wait for.
  errno = 0;
  // With WNOHANG a running child would give 0 and a finished one its id; -1 with ECHILD means
  // there is none. This needs a test process without other children.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(SpawnDetached, ReportsAProgramThatCannotRun) {
  airlift::testing::TempFolder folder;
  // The failure must come back to the caller at once, for an empty list, a name not found on the
  // PATH and paths that cannot be executed.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"airlift-no-such-program-here"},
      {(folder.Path() / "missing").string()},
      {folder.Path().string()},  // a folder is no program
  };
  for (const auto& argv : cases) {
    SCOPED_TRACE(argv.empty() ? "(empty)" : argv[0]);
    std::string error;
    EXPECT_FALSE(SpawnDetached(argv, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace airlift
