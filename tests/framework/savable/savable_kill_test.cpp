#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/atomic_file.h"
#include "framework/savable/disk_file_interface.h"
#include "framework/savable/savable_api.h"
#include "framework/savable/savable_file_format.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace Template::Scripts::Savable {
namespace {

using Bytes = std::vector<std::uint8_t>;
using airlift::testing::FileBytes;
using airlift::testing::TempFolder;

// Texts of very different lengths, so that files of one step span 256 bytes to 1 MiB and a cut
// file could not pass for a whole one.
std::string TextFor(std::uint64_t step) {
  const std::size_t length = static_cast<std::size_t>(step * 7919 % 1000000);
  std::string text = std::to_string(step) + ":";
  text.resize(length + text.size(), static_cast<char>('a' + step % 26));
  return text;
}

bool IsStoreFileLength(std::size_t size) {
  if (size < 256) return false;
  for (; size > 256; size /= 2) {
    if (size % 2 != 0) return false;
  }
  return size == 256;
}

// Kills the child and reaps it; false if it had stopped by itself.
bool Kill(pid_t child) {
  ::kill(child, SIGKILL);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool KillAfter(pid_t child, std::chrono::microseconds delay) {
  std::this_thread::sleep_for(delay);
  return Kill(child);
}

int CountTemporaries(const TempFolder& folder, const std::filesystem::path& path) {
  const std::string prefix = airlift::TemporaryFilePrefix(path);
  int count = 0;
  for (const std::string& name : folder.Names()) {
    if (name.rfind(prefix, 0) == 0) ++count;
  }
  return count;
}

// What a writer changes first: a temporary file appears (atomic write) or the file itself
// changes size or time (a write in place).
struct FileState {
  bool exists = false;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time;
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::filesystem::path& path) {
  std::error_code error;
  FileState state;
  state.size = std::filesystem::file_size(path, error);
  state.exists = !error;
  if (state.exists) state.time = std::filesystem::last_write_time(path, error);
  return state;
}

// Waits (up to `timeout`) until a write of `path` has begun.
void WaitForAWrite(const TempFolder& folder, const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  const FileState before = StateOf(path);
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (CountTemporaries(folder, path) == 0 && StateOf(path) == before && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

// The child: continue the step from the file and save as fast as it can; the save thread
// writes every 100 ms. No test macros and no exit handlers in the child (it ends by SIGKILL, or
// by _exit if something is wrong).
[[noreturn]] void RunStore(const std::filesystem::path& path) {
  SavableAPI store(SavableContext{path.string()}, std::make_shared<DiskFileInterface>());
  for (std::uint64_t step = store.GetULong(0) + 1;; ++step) {
    // The text leads the number, so a file holds (n, text n) or (n, text n + 1).
    store.SaveString(1, TextFor(step));
    store.SaveULong(0, step);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A store whose process is killed at random moments (while reading its file, encoding,
// writing, renaming; every other round while a write is under way) leaves either no file yet or a whole file of one
// moment: never a short one. Bounded in time, so a slow disk only shortens the run.
TEST(SavableKillTest, AStoreKilledDuringWritesKeepsAWholeFile) {
  TempFolder folder;
  const std::filesystem::path path = folder.Path() / "store.bin";
  std::mt19937 random(61);
  std::uniform_int_distribution<int> delayUs(0, 350000);
  std::uint64_t onDisk = 0;
  int rounds = 0;
  int roundsWithProgress = 0;
  int killedMidWrite = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  for (; std::chrono::steady_clock::now() < deadline; ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) RunStore(path);
    // Every other round aims at a write: once its temporary file shows, a little later.
    if (rounds % 2 == 1) {
      WaitForAWrite(folder, path, std::chrono::milliseconds(500));
      ASSERT_TRUE(KillAfter(child, std::chrono::microseconds(delayUs(random) % 3000)));
    } else {
      ASSERT_TRUE(KillAfter(child, std::chrono::microseconds(delayUs(random)))) << "the store stopped by itself";
    }

    const int temporaries = CountTemporaries(folder, path);
    EXPECT_LE(temporaries, 1);
    if (temporaries > 0) ++killedMidWrite;
    if (!std::filesystem::exists(path)) {
      ASSERT_EQ(onDisk, 0u) << "the file disappeared";
      continue;
    }
    const Bytes bytes = FileBytes(path);
    ASSERT_TRUE(IsStoreFileLength(bytes.size())) << "a file of " << bytes.size() << " bytes";
    DataSource d;
    ASSERT_FALSE(SavableFileFormat::Decode(bytes, d)) << "a damaged file";
    // Pairs (n, text n) and (n, text n + 1) only, from a moment the child went through.
    ASSERT_EQ(d.ULongIds, std::vector<std::uint16_t>{0});
    ASSERT_EQ(d.StringIds, std::vector<std::uint16_t>{1});
    const std::uint64_t step = d.ULongs[0];
    EXPECT_TRUE(d.Strings[0] == TextFor(step) || d.Strings[0] == TextFor(step + 1)) << "step " << step;
    ASSERT_GE(step, onDisk) << "the file went back in time";
    if (step > onDisk) ++roundsWithProgress;
    onDisk = step;
    if (HasFailure()) return;
  }
  EXPECT_GE(rounds, 4) << "too few rounds to mean anything";
  EXPECT_GT(roundsWithProgress, 0) << "no round wrote anything";
  RecordProperty("rounds", rounds);
  RecordProperty("rounds_with_progress", roundsWithProgress);
  RecordProperty("killed_mid_write", killedMidWrite);
}

// Contents that tell their own length and step, 1 byte to 512 KiB.
Bytes ContentFor(std::uint32_t step) {
  const std::size_t size = 8 + (step % 2 == 0 ? 0 : step * 104729u % (512 * 1024));
  Bytes bytes(size, static_cast<std::uint8_t>(step));
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(step >> (8 * i));
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  return bytes;
}

// The file interface alone, writing back to back, so that nearly every kill lands inside a
// write: what an in-place write would leave short.
TEST(SavableKillTest, AWriterKilledInsideWriteBytesLeavesOldOrNewContent) {
  TempFolder folder;
  const std::filesystem::path path = folder.Path() / "store.bin";
  DiskFileInterface().WriteBytes(path.string(), ContentFor(0));
  std::mt19937 random(62);
  std::uniform_int_distribution<int> delayUs(500, 30000);
  int rounds = 0;
  int killedMidWrite = 0;
  std::uint32_t step = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  for (; std::chrono::steady_clock::now() < deadline; ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      DiskFileInterface disk;
      for (std::uint32_t next = step + 1;; ++next) disk.WriteBytes(path.string(), ContentFor(next));
    }
    ASSERT_TRUE(KillAfter(child, std::chrono::microseconds(delayUs(random))));

    const int temporaries = CountTemporaries(folder, path);
    EXPECT_LE(temporaries, 1);
    if (temporaries > 0) ++killedMidWrite;
    const Bytes bytes = DiskFileInterface().ReadBytes(path.string());  // also clears the temporary
    ASSERT_GE(bytes.size(), 8u) << "a short file";
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= std::uint32_t{bytes[i]} << (8 * i);
    ASSERT_EQ(bytes, ContentFor(stored)) << "a file that is not one whole write";
    ASSERT_GE(stored, step);
    step = stored;
  }
  // Back-to-back writes: most kills land inside one, or the test did not test anything.
  EXPECT_GT(killedMidWrite, 0);
  RecordProperty("rounds", rounds);
  RecordProperty("killed_mid_write", killedMidWrite);
}

}  // namespace
}  // namespace Template::Scripts::Savable
