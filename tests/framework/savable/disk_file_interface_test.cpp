/*
 * Exercises the file layer of the savable store on a real disk: whole-file replacement, errors,
 * removal of leftover temporaries and the exact bytes a store writes. Some tests call
 * DiskFileInterface directly; others put it beneath a SavableAPI, whose writes happen on a
 * background thread, so they poll for the outcome instead of checking right after a save. Each
 * test works in its own TempFolder.
 */
#include "framework/savable/disk_file_interface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/atomic_file.h"
#include "framework/savable/savable_api.h"
#include "framework/savable/savable_file_format.h"
#include "tests/framework/savable/poll_until.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace Template::Scripts::Savable {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::PollUntil;
using airlift::testing::FileBytes;
using airlift::testing::TempFolder;

TEST(DiskFileInterfaceTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  TempFolder folder;
  const std::string path = (folder.Path() / "store.bin").string();
  DiskFileInterface disk;
  EXPECT_TRUE(disk.ReadBytes(path).empty()) << "a missing file reads as no bytes";

  // The order matters: 3 bytes follow 4096, so a write that left the old tail in place would be
  // noticed. Empty content must replace the file too, not be skipped.
  for (const Bytes& content : {Bytes(4096, 0xAB), Bytes{1, 2, 3}, Bytes{}, Bytes(256, 0)}) {
    disk.WriteBytes(path, content);
    EXPECT_EQ(FileBytes(path), content);
    EXPECT_EQ(disk.ReadBytes(path), content);
    EXPECT_EQ(folder.Names(), std::set<std::string>{"store.bin"});
  }
}

TEST(DiskFileInterfaceTest, FailuresNameTheFileAndChangeNothing) {
  TempFolder folder;
  DiskFileInterface disk;
  const std::string missingFolder = (folder.Path() / "absent" / "store.bin").string();
  // The message matters as well as the type, hence the try block instead of EXPECT_THROW: it has
  // to contain the path of the absent folder.
  try {
    disk.WriteBytes(missingFolder, Bytes{1});
    FAIL() << "no error for a missing folder";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find((folder.Path() / "absent").string()), std::string::npos) << error.what();
  }
  EXPECT_TRUE(folder.Names().empty());

  // Reading something that exists but is no file is an error, not an empty store.
  std::filesystem::create_directory(folder.Path() / "folder.bin");
  const std::string notAFile = (folder.Path() / "folder.bin").string();
  EXPECT_THROW(disk.ReadBytes(notAFile), std::runtime_error);
  // The constructor reads the file itself, so the error has to come out of it.
  EXPECT_THROW(SavableAPI(SavableContext{notAFile}, std::make_shared<DiskFileInterface>()), std::runtime_error);
}

TEST(DiskFileInterfaceTest, ReadingRemovesTemporariesOfAKilledWriter) {
  TempFolder folder;
  const std::filesystem::path path = folder.Path() / "store.bin";
  DiskFileInterface disk;
  disk.WriteBytes(path.string(), Bytes{9});
  // Imitates a writer that died halfway, using the prefix that belongs to this target file.
  // other.txt lacks that prefix and must survive the read.
  std::ofstream(folder.Path() / (airlift::TemporaryFilePrefix(path) + "Ab12Cd")) << "half";
  std::ofstream(folder.Path() / "other.txt") << "not ours";
  EXPECT_EQ(disk.ReadBytes(path.string()), Bytes{9});
  EXPECT_EQ(folder.Names(), (std::set<std::string>{"other.txt", "store.bin"}));
}

TEST(DiskFileInterfaceTest, AStoreOnDiskWritesTheDocumentedBytes) {
  TempFolder folder;
  const std::filesystem::path path = folder.Path() / "store.bin";
  {
    SavableAPI store(SavableContext{path.string()}, std::make_shared<DiskFileInterface>());
    EXPECT_EQ(store.GetInt(7, -1), -1) << "a missing file is an empty store";
    // Id 7 is not stored yet, but the delete is still counted: together with the save it brings
    // SavedTimes to 2.
    store.DeleteInt(7);
    store.SaveInt(7, 42);
    // SavedTimes alone is not enough, because the thread may write later, or may first write a
    // file without the new value. Byte 2 being 0x2A, which is 42, shows that the saved value has
    // arrived. The existence check has to stay ahead of the reads.
    ASSERT_TRUE(PollUntil([&] {
      return store.SavedTimes() == 2 && std::filesystem::exists(path) && FileBytes(path).size() == 256 &&
             FileBytes(path)[2] == 0x2A;
    }));
  }
  Bytes expected{0x01, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x07, 0x00};
  expected.resize(256, 0);
  EXPECT_EQ(FileBytes(path), expected);
}

// Forwards to the disk and counts what happens there.
class CountingDisk final : public IFileInterface {
 public:
  // Counts a write only after the disk call has returned. A failure is counted and rethrown, so
  // the store sees the same error it would get from the disk itself.
  void WriteBytes(const std::string& filePath, const Bytes& bytes) override {
    try {
      _disk.WriteBytes(filePath, bytes);
      ++writes;
    } catch (...) {
      ++failures;
      throw;
    }
  }
  Bytes ReadBytes(const std::string& filePath) override { return _disk.ReadBytes(filePath); }
  // Atomic because the store's thread increments the counters while the test thread polls them.
  std::atomic<int> writes{0};
  std::atomic<int> failures{0};

 private:
  DiskFileInterface _disk;
};

// A folder the store cannot write to: every pass fails and is retried, nothing is logged, and
// the store keeps its entries in memory until the folder can be written again.
TEST(DiskFileInterfaceTest, AnUnwritableFolderMakesTheThreadRetryQuietly) {
  TempFolder root;
  const std::filesystem::path folder = root.Path() / "saves";
  std::filesystem::create_directory(folder);
  const std::filesystem::path path = folder / "store.bin";
  auto disk = std::make_shared<CountingDisk>();
  // Declared before the store, so it covers the store's whole life, destruction included.
  airlift::LogCapture log;
  SavableAPI store(SavableContext{path.string()}, disk);

  // Permissions do not stop root; a file in place of the folder stops everyone.
  const bool permissionsCount = ::geteuid() != 0;
  if (permissionsCount) {
    // Without the owner's write permission no new file can be created in the folder.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  } else {
    std::filesystem::remove(folder);
    std::ofstream(folder) << "in the way";
  }

  store.SaveInt(1, 100);
  store.SaveString(2, "kept in memory");
  // Two saves could account for two failed passes; a third failure has to be a retry.
  ASSERT_TRUE(PollUntil([&] { return disk->failures >= 3; })) << "the failed write was not retried";
  EXPECT_EQ(disk->writes, 0);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(store.GetInt(1), 100);
  EXPECT_EQ(store.GetString(2), "kept in memory");

  if (permissionsCount) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  } else {
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
  }
  // No further save is made here, so the entries must reach the disk through the retry alone.
  ASSERT_TRUE(PollUntil([&] { return disk->writes >= 1; }));
  DataSource onDisk;
  // Decode returns something that tests true on an error, so false means the file was read.
  ASSERT_FALSE(SavableFileFormat::Decode(FileBytes(path), onDisk));
  EXPECT_EQ(onDisk.Ints, std::vector<std::int32_t>{100});
  EXPECT_EQ(onDisk.Strings, std::vector<std::string>{"kept in memory"});
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
}  // namespace Template::Scripts::Savable
