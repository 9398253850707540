#include "framework/savable/savable_api.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "framework/savable/savable_api_utils.h"
#include "framework/savable/savable_file_format.h"
#include "tests/framework/savable/memory_file_interface.h"
#include "tests/framework/savable/padded.h"

namespace Template::Scripts::Savable {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::MemoryFileInterface;
using test::Padded;

constexpr const char* kPath = "/saves/store.bin";

class SavableAPITest : public ::testing::Test {
 protected:
  std::unique_ptr<SavableAPI> Open() { return std::make_unique<SavableAPI>(SavableContext{kPath}, _file); }

  // Waits until the file holds what the store holds now, and returns it decoded.
  DataSource WaitForFileOf(const SavableAPI& store) {
    const Bytes expected = SavableFileFormat::Encode(store.DataSource());
    EXPECT_TRUE(_file->WaitUntil([&] { return _file->Content(kPath) == expected; }))
        << "the save thread never wrote the store's content";
    DataSource onDisk;
    EXPECT_FALSE(SavableFileFormat::Decode(_file->Content(kPath).value_or(Bytes{}), onDisk));
    return onDisk;
  }

  std::shared_ptr<MemoryFileInterface> _file = std::make_shared<MemoryFileInterface>();
};

TEST_F(SavableAPITest, OneIntOnAMissingFileWritesTheDocumentedBytes) {
  auto store = Open();
  store->SaveInt(7, 42);
  ASSERT_TRUE(_file->WaitUntil([&] { return _file->WriteCount(kPath) >= 1; }));
  EXPECT_EQ(_file->Writes(kPath).front(), Padded({0x01, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x07, 0x00}, 256));
  EXPECT_EQ(store->SavedTimes(), 1u);
}

TEST_F(SavableAPITest, ATextOfOneAccentedLetterIsStoredAsItsUtf8Bytes) {
  auto store = Open();
  store->SaveString(1, "\xC3\xA9");
  ASSERT_TRUE(_file->WaitUntil([&] { return _file->WriteCount(kPath) >= 1; }));
  Bytes expected(12, 0);
  expected.insert(expected.end(), {0x01, 0x00, 0x02, 0xC3, 0xA9, 0x01, 0x00});
  EXPECT_EQ(_file->Writes(kPath).front(), Padded(expected, 256));
}

TEST_F(SavableAPITest, GetOnANewStoreReturnsDefaultsAndAddsEntriesWithoutAWrite) {
  auto store = Open();
  EXPECT_EQ(store->GetInt(1), 0);
  EXPECT_EQ(store->GetInt(2, -3), -3);
  EXPECT_EQ(store->GetUInt(1, 7u), 7u);
  EXPECT_EQ(store->GetLong(3, 5), 5);
  EXPECT_EQ(store->GetULong(1, 9u), 9u);
  EXPECT_EQ(store->GetFloat(1, 0.1f), static_cast<double>(0.1f));  // widened, not 0.1
  EXPECT_EQ(store->GetDouble(1, 0.1), 0.1);
  EXPECT_EQ(store->GetString(1), "");
  EXPECT_EQ(store->GetString(2, "x"), "x");
  // The entries are there: another default does not replace them.
  EXPECT_EQ(store->GetLong(3, 6), 5);
  EXPECT_EQ(store->GetString(2, "y"), "x");

  const DataSource data = store->DataSource();
  EXPECT_EQ(data.IntIds, (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(data.Longs, std::vector<std::int64_t>{5});
  EXPECT_EQ(data.CountString, 2);
  EXPECT_EQ(store->SavedTimes(), 0u);
  // Nothing changed, so nothing may be written; three passes of the save thread.
  std::this_thread::sleep_for(3 * SavableThread::kPassPeriod);
  EXPECT_EQ(_file->Attempts(kPath), 0u);

  // The next change writes the added entries too.
  store->SaveInt(9, 1);
  const DataSource onDisk = WaitForFileOf(*store);
  EXPECT_EQ(onDisk.LongIds, std::vector<std::uint16_t>{3});
  EXPECT_EQ(onDisk.Longs, std::vector<std::int64_t>{5});
}

TEST_F(SavableAPITest, SaveAndDeleteKeepInsertionOrderAndCountEveryCall) {
  auto store = Open();
  store->SaveInt(1, 10);
  store->SaveInt(2, 20);
  store->SaveInt(3, 30);
  store->DeleteInt(2);
  EXPECT_EQ(store->DataSource().IntIds, (std::vector<std::uint16_t>{1, 3}));
  store->SaveInt(2, 21);
  store->SaveInt(1, 11);  // overwrite keeps the place
  EXPECT_EQ(store->DataSource().IntIds, (std::vector<std::uint16_t>{1, 3, 2}));
  EXPECT_EQ(store->DataSource().Ints, (std::vector<std::int32_t>{11, 30, 21}));
  EXPECT_EQ(store->SavedTimes(), 6u);

  const DataSource onDisk = WaitForFileOf(*store);
  EXPECT_EQ(onDisk.IntIds, (std::vector<std::uint16_t>{1, 3, 2}));
  EXPECT_EQ(onDisk.Ints, (std::vector<std::int32_t>{11, 30, 21}));

  // Deleting an absent id changes nothing but still counts, and the file is rewritten.
  const std::size_t writes = _file->WriteCount(kPath);
  const Bytes before = *_file->Content(kPath);
  store->DeleteInt(99);
  EXPECT_EQ(store->SavedTimes(), 7u);
  EXPECT_EQ(store->DataSource().IntIds, (std::vector<std::uint16_t>{1, 3, 2}));
  ASSERT_TRUE(_file->WaitUntil([&] { return _file->WriteCount(kPath) > writes; }));
  EXPECT_EQ(*_file->Content(kPath), before);
}

TEST_F(SavableAPITest, EachTypeHasItsOwnIdSpace) {
  auto store = Open();
  store->SaveInt(5, 1);
  store->SaveString(5, "five");
  store->SaveDouble(5, 2.5);
  EXPECT_EQ(store->GetInt(5), 1);
  EXPECT_EQ(store->GetString(5), "five");
  EXPECT_EQ(store->GetDouble(5), 2.5);
  store->DeleteString(5);
  EXPECT_EQ(store->GetInt(5), 1);
  EXPECT_EQ(store->GetDouble(5), 2.5);
  EXPECT_EQ(store->DataSource().CountString, 0);
}

// Every type written by one store reads back in the next, through the file bytes.
TEST_F(SavableAPITest, ANewStoreReadsWhatTheLastOneWrote) {
  {
    auto store = Open();
    store->SaveInt(1, -5);
    store->SaveUInt(2, 4000000000u);
    store->SaveLong(3, -9000000000000000000);
    store->SaveULong(4, 18000000000000000000u);
    store->SaveFloat(5, 0.1f);
    store->SaveDouble(6, 0.1);
    store->SaveString(7, "Grüße");
    store->SaveString(8, std::string(300, 'z'));
    WaitForFileOf(*store);
  }
  auto store = Open();
  EXPECT_EQ(store->GetInt(1), -5);
  EXPECT_EQ(store->GetUInt(2), 4000000000u);
  EXPECT_EQ(store->GetLong(3), -9000000000000000000);
  EXPECT_EQ(store->GetULong(4), 18000000000000000000u);
  EXPECT_EQ(store->GetFloat(5), static_cast<double>(0.1f));
  EXPECT_EQ(store->GetDouble(6), 0.1);
  EXPECT_EQ(store->GetString(7), "Grüße");
  EXPECT_EQ(store->GetString(8), std::string(300, 'z'));
  EXPECT_EQ(store->GetAllIdsOfString(), (std::vector<std::uint16_t>{7, 8}));
  EXPECT_EQ(store->SavedTimes(), 0u);
}

TEST_F(SavableAPITest, EmptyAndMissingFilesLoadAsAnEmptyStore) {
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "file of 0 bytes" : "no file");
    auto file = std::make_shared<MemoryFileInterface>();
    if (present) file->Put(kPath, {});
    SavableAPI store(SavableContext{kPath}, file);
    const DataSource data = store.DataSource();
    EXPECT_EQ(data.CountInts + data.CountUInts + data.CountLong + data.CountULong + data.CountFloat + data.CountDouble +
                  data.CountString,
              0);
    EXPECT_TRUE(data.IntIds.empty());
    EXPECT_TRUE(data.Strings.empty());
  }
}

TEST_F(SavableAPITest, StringIdsAreASnapshot) {
  auto store = Open();
  store->SaveString(3, "a");
  store->SaveString(1, "b");
  const std::vector<std::uint16_t> ids = store->GetAllIdsOfString();
  store->DeleteString(3);
  store->SaveString(9, "c");
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{3, 1}));
  EXPECT_EQ(store->GetAllIdsOfString(), (std::vector<std::uint16_t>{1, 9}));
}

TEST_F(SavableAPITest, AReadErrorReachesTheCreator) {
  _file->SetFailReads(true);
  EXPECT_THROW(Open(), std::runtime_error);
}

// 65535 entries is all a 16-bit count holds: one more would wrap the count and corrupt the
// file, so the store refuses it, changes nothing and says so once.
TEST_F(SavableAPITest, AFullTypeRefusesNewIdsAndLogsOnce) {
  DataSource full;
  full.CountInts = SavableAPIUtils::kMaxCount;
  for (std::uint32_t id = 0; id < SavableAPIUtils::kMaxCount; ++id) {
    full.IntIds.push_back(static_cast<std::uint16_t>(id + 1));  // 1..65535; 0 is free
    full.Ints.push_back(static_cast<std::int32_t>(id));
  }
  _file->Put(kPath, SavableFileFormat::Encode(full));
  auto store = Open();
  ASSERT_EQ(store->DataSource().CountInts, SavableAPIUtils::kMaxCount);

  airlift::LogCapture log;
  store->SaveInt(0, 1);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_TRUE(log.Contains("savable store '/saves/store.bin': the int32 table is full (65535 entries); id 0"))
      << (log.Lines().empty() ? "" : log.Lines()[0].text);
  EXPECT_EQ(store->SavedTimes(), 0u);
  EXPECT_EQ(store->DataSource().CountInts, SavableAPIUtils::kMaxCount);

  log.Clear();
  EXPECT_EQ(store->GetInt(0, 8), 8);
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(store->DataSource().IntIds.size(), SavableAPIUtils::kMaxCount);

  // Existing ids still change, other types still grow, and the file stays whole.
  log.Clear();
  store->SaveInt(65535, -1);
  store->SaveUInt(0, 1);
  EXPECT_TRUE(log.Lines().empty());
  const DataSource onDisk = WaitForFileOf(*store);
  EXPECT_EQ(onDisk.CountInts, SavableAPIUtils::kMaxCount);
  EXPECT_EQ(onDisk.Ints.back(), -1);
  EXPECT_EQ(onDisk.UInts, std::vector<std::uint32_t>{1});
}

// A file whose text section cannot be decoded is not a store file we can trust: the store
// starts empty, keeps the old bytes beside the file and logs where the damage is.
TEST_F(SavableAPITest, AFileEndingInsideATextLoadsEmptyAndIsKept) {
  Bytes damaged = {0x01, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x07, 0x00};
  damaged.resize(18, 0);
  damaged.insert(damaged.end(), {0x01, 0x00, 0x09, 'c', 'u', 't'});
  _file->Put(kPath, damaged);

  airlift::LogCapture log;
  auto store = Open();
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, airlift::LogLevel::Warning);
  EXPECT_EQ(log.Lines()[0].text,
            "savable store '/saves/store.bin': damaged at byte 20 (data ends inside a text: 9 bytes announced, 3 "
            "left); starting empty, the old file kept as '/saves/store.bin.damaged'");
  EXPECT_EQ(_file->Content(std::string(kPath) + ".damaged"), damaged);
  EXPECT_EQ(store->GetInt(7, -1), -1) << "nothing of the damaged file is loaded";

  store->SaveString(1, "fresh");
  const DataSource onDisk = WaitForFileOf(*store);
  EXPECT_EQ(onDisk.Strings, std::vector<std::string>{"fresh"});
  EXPECT_EQ(_file->Content(std::string(kPath) + ".damaged"), damaged);
}

// The owner changes the store as fast as it can while the save thread copies and encodes it.
// Each written file must be one moment of the store: the text under id 0 is written just
// before the number under id 0, so a file holds the pair (n, n) or (n, n - 1), never older
// numbers or arrays of different lengths.
TEST_F(SavableAPITest, EveryWriteDuringChangesIsOneMomentOfTheStore) {
  DataSource start;
  start.CountString = 1, start.StringIds = {0}, start.Strings = {"0"};
  start.CountULong = 1, start.ULongIds = {0}, start.ULongs = {0};
  _file->Put(kPath, SavableFileFormat::Encode(start));
  auto store = Open();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  for (std::uint64_t i = 1; std::chrono::steady_clock::now() < until; ++i) {
    store->SaveString(0, std::to_string(i));
    store->SaveULong(0, i);
    // Churn that adds and removes entries, so the arrays are replaced all the time.
    const auto id = static_cast<std::uint16_t>(1 + i % 300);
    if (i % 3 == 0) {
      store->DeleteString(id);
    } else {
      store->SaveString(id, std::string(i % 50, 'a'));
    }
  }
  const DataSource final = WaitForFileOf(*store);
  EXPECT_EQ(final.Strings, store->DataSource().Strings);
  const auto writes = _file->Writes(kPath);
  EXPECT_GE(writes.size(), 2u);
  for (const Bytes& bytes : writes) {
    DataSource d;
    ASSERT_FALSE(SavableFileFormat::Decode(bytes, d));
    ASSERT_FALSE(d.StringIds.empty());
    ASSERT_EQ(d.StringIds[0], 0);
    ASSERT_EQ(d.ULongIds, std::vector<std::uint16_t>{0});
    const std::uint64_t text = std::stoull(d.Strings[0]);
    EXPECT_TRUE(d.ULongs[0] == text || d.ULongs[0] + 1 == text) << "text " << text << ", number " << d.ULongs[0];
  }
}

}  // namespace
}  // namespace Template::Scripts::Savable
