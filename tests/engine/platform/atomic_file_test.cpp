/*
 * Exercises atomic file replacement, reading back and the removal of leftover temporaries against
 * a real file system. Each test works in its own temporary folder and compares the exact set of
 * names left there, so a stray temporary fails the test just as wrong content does.
 * Single-threaded tests cover content, error codes and name matching; the last one runs writers
 * against a reader to show that a target changes from one whole content to another.
 */
#include "engine/platform/atomic_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

using airlift::testing::FileText;
using airlift::testing::TempFolder;

TEST(AtomicFileTest, WritesExactBytesOverAnyEarlierFileAndLeavesNoTemporary) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The order matters: the one-byte case follows the 3145745-byte one, so a write that failed to
  // drop the old tail would show up. The binary case passes its length, 8, because a plain C
  // string would end at its leading zero.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"text", "{\"ints\": {}}\n"},
      {"binary with zeros", std::string("\0\x01\xff\0tail", 8)},
      {"larger than one write chunk", std::string(3 * 1024 * 1024 + 17, 'q')},
      {"shorter than the previous one", "x"},
  };
  TempFolder folder;
  const std::filesystem::path target = folder.Path() / "data.bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileResult result = WriteFileAtomically(target, c.bytes);
    ASSERT_TRUE(result) << result.message;
    EXPECT_EQ(FileText(target), c.bytes);
    std::string read;
    ASSERT_TRUE(ReadFile(target, read));
    EXPECT_EQ(read, c.bytes);
    EXPECT_EQ(TempFolder::Names(folder.Path()), std::set<std::string>{"data.bin"});
  }

  const std::vector<std::uint8_t> binary = {0, 1, 2, 254, 255};
  ASSERT_TRUE(WriteFileAtomically(target, binary));
  std::vector<std::uint8_t> readBack;
  ASSERT_TRUE(ReadFile(target, readBack));
  EXPECT_EQ(readBack, binary);
}

TEST(AtomicFileTest, FailedWriteKeepsTheTargetAndRemovesTheTemporary) {
  TempFolder folder;
  // A folder cannot be replaced by a file: the rename fails after the data is written.
  const std::filesystem::path occupied = folder.Path() / "occupied";
  // The nested folder gives the test something to look for afterwards, proving that the failed
  // rename left the target's contents alone.
  std::filesystem::create_directory(occupied);
  std::filesystem::create_directory(occupied / "inside");
  FileResult renamed = WriteFileAtomically(occupied, "bytes");
  EXPECT_EQ(renamed.error, FileError::Rename);
  EXPECT_NE(renamed.message.find(occupied.string()), std::string::npos) << renamed.message;
  EXPECT_TRUE(std::filesystem::is_directory(occupied / "inside"));
  EXPECT_EQ(TempFolder::Names(folder.Path()), std::set<std::string>{"occupied"});

  const std::filesystem::path missingFolder = folder.Path() / "missing" / "file.json";
  FileResult created = WriteFileAtomically(missingFolder, "bytes");
  // The parent folder does not exist, so the write already fails at creating the temporary, before
  // there is any data to rename.
  EXPECT_EQ(created.error, FileError::CreateTemporary);
  EXPECT_NE(created.message.find((folder.Path() / "missing").string()), std::string::npos) << created.message;
}

TEST(AtomicFileTest, ReadFileTellsMissingFromUnreadable) {
  TempFolder folder;
  // Starts non-empty so that the check below proves a failed read clears the caller's buffer.
  std::string bytes = "stale";
  FileResult missing = ReadFile(folder.Path() / "none", bytes);
  EXPECT_EQ(missing.error, FileError::NotFound);
  EXPECT_TRUE(bytes.empty());
  FileResult folderRead = ReadFile(folder.Path(), bytes);
  EXPECT_EQ(folderRead.error, FileError::Open);
  EXPECT_NE(folderRead.message.find(folder.Path().string()), std::string::npos) << folderRead.message;
}

TEST(AtomicFileTest, LeftoverRemovalTouchesOnlyTheTargetsOwnTemporaries) {
  TempFolder folder;
  // Only a six-character suffix after this target's own name counts: a1B2c3 and zzzzzz go, while
  // the seven-character toolong stays.
  const std::filesystem::path target = folder.Path() / "prefs.json";
  for (const char* name : {"prefs.json", "prefs.json.tmp-a1B2c3", "prefs.json.tmp-zzzzzz", "prefs.json.tmp-toolong",
                           "other.json.tmp-a1B2c3", "prefs.json.damaged-20240101T000000Z"}) {
    std::ofstream(folder.Path() / name) << "x";
  }
  // Its suffix has the right length, but it is a folder, so it must survive and the count stays at
  // 2.
  std::filesystem::create_directory(folder.Path() / "prefs.json.tmp-dir123");
  EXPECT_EQ(RemoveLeftoverTemporaryFiles(target), 2u);
  EXPECT_EQ(TempFolder::Names(folder.Path()),
            (std::set<std::string>{"prefs.json", "prefs.json.tmp-toolong", "other.json.tmp-a1B2c3",
                                   "prefs.json.damaged-20240101T000000Z", "prefs.json.tmp-dir123"}));
}

// Writers on several threads at once, some sharing a target: every read sees one
// writer's whole content, and no temporary file survives.
TEST(AtomicFileTest, ConcurrentWritersNeverExposeAPartialFile) {
  TempFolder folder;
  const std::filesystem::path shared = folder.Path() / "shared.bin";
  constexpr int Writers = 6;
  constexpr int WritesEach = 40;
  // Both length and letter depend on the writer: writer 0 gives 1000 times 'a', writer 5 gives
  // 40595 times 'f'. A cut or mixed file therefore equals none of the six contents.
  auto contentOf = [](int writer) { return std::string(1000 + writer * 7919, static_cast<char>('a' + writer)); };
  // The target must exist before the reader starts, since the reader counts a failed read as bad.
  ASSERT_TRUE(WriteFileAtomically(shared, contentOf(0)));

  std::atomic<bool> done{false};
  std::atomic<int> badReads{0};
  std::thread reader([&] {
    while (!done) {
      std::string bytes;
      if (!ReadFile(shared, bytes)) {
        ++badReads;
        continue;
      }
      bool whole = false;
      for (int w = 0; w < Writers; ++w) whole = whole || bytes == contentOf(w);
      if (!whole) ++badReads;
    }
  });
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < Writers; ++w) {
    // The writer's number is captured by value because the loop goes on changing it while the
    // thread runs.
    writers.emplace_back([&, w] {
      const std::filesystem::path own = folder.Path() / ("own" + std::to_string(w));
      for (int i = 0; i < WritesEach; ++i) {
        if (!WriteFileAtomically(shared, contentOf(w))) ++failures;
        if (!WriteFileAtomically(own, contentOf(w))) ++failures;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Set only after all writers have joined, so the reader keeps checking until the last
  // replacement is done.
  done = true;
  reader.join();

  EXPECT_EQ(failures, 0);
  EXPECT_EQ(badReads, 0);
  std::set<std::string> expected = {"shared.bin"};
  for (int w = 0; w < Writers; ++w) {
    expected.insert("own" + std::to_string(w));
    // Each own file has a single writer, so its final content is known; the shared one ends with
    // whichever writer came last, so only its name is checked.
    EXPECT_EQ(FileText(folder.Path() / ("own" + std::to_string(w))), contentOf(w));
  }
  EXPECT_EQ(TempFolder::Names(folder.Path()), expected);
}

}  // namespace
}  // namespace airlift
