#include "framework/savable/savable_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "engine/core/log.h"
#include "framework/savable/savable_api.h"
#include "framework/savable/savable_file_format.h"
#include "tests/framework/savable/memory_file_interface.h"
#include "tests/framework/savable/poll_until.h"

namespace Template::Scripts::Savable {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::MemoryFileInterface;
using test::PollUntil;

constexpr const char* kThreadStorePath = "/saves/thread.bin";

// A store stand-in whose counter the test moves by hand; its one entry is the counter.
class CounterContainer final : public ISavableContainer {
 public:
  std::uint64_t SavedTimes() const override { return times.load(); }
  Savable::DataSource DataSource() const override {
    Savable::DataSource d;
    d.CountULong = 1;
    d.ULongIds = {1};
    d.ULongs = {times.load()};
    return d;
  }
  std::atomic<std::uint64_t> times{0};
};

class SavableThreadTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryFileInterface> _file = std::make_shared<MemoryFileInterface>();
  CounterContainer _container;
  SavableThread _thread{SavableContext{kThreadStorePath}, _file, _container};
};

// Saves close together are gathered into the next pass: a burst costs one write, two when
// it straddles a pass.
TEST(SavableThreadBurstTest, TenSavesWithin50msGiveOneOrTwoWrites) {
  auto file = std::make_shared<MemoryFileInterface>();
  SavableAPI store(SavableContext{kThreadStorePath}, file);
  const auto start = std::chrono::steady_clock::now();
  // Spread over about 40 ms, as a burst of game events would be.
  for (int i = 0; i < 10; ++i) {
    store.SaveInt(static_cast<std::uint16_t>(i), i);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  const auto burst = std::chrono::steady_clock::now() - start;

  const Bytes expected = SavableFileFormat::Encode(store.DataSource());
  ASSERT_TRUE(file->WaitUntil([&] { return file->Content(kThreadStorePath) == expected; }));
  // Let three more passes go by: none of them may write again.
  std::this_thread::sleep_for(3 * SavableThread::kPassPeriod);
  // A burst stretched over more than one pass by a stalled machine says nothing.
  if (burst >= SavableThread::kPassPeriod) GTEST_SKIP() << "the ten saves took longer than one pass";
  EXPECT_GE(file->WriteCount(kThreadStorePath), 1u);
  EXPECT_LE(file->WriteCount(kThreadStorePath), 2u);
}

TEST_F(SavableThreadTest, FailedWritesAreRetriedQuietlyUntilOneSucceeds) {
  airlift::LogCapture log;
  _file->SetFailWrites(true);
  _thread.StartAutoSave();
  _container.times = 1;
  // The same change is tried again on later passes.
  ASSERT_TRUE(_file->WaitUntil([&] { return _file->Attempts(kThreadStorePath) >= 3; }));
  EXPECT_EQ(_file->WriteCount(kThreadStorePath), 0u);
  EXPECT_TRUE(log.Lines().empty());

  _file->SetFailWrites(false);
  ASSERT_TRUE(_file->WaitUntil([&] { return _file->WriteCount(kThreadStorePath) >= 1; }));
  DataSource onDisk;
  ASSERT_FALSE(SavableFileFormat::Decode(*_file->Content(kThreadStorePath), onDisk));
  EXPECT_EQ(onDisk.ULongs, std::vector<std::uint64_t>{1});
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SavableThreadTest, ASecondStartOnlyWarns) {
  airlift::LogCapture log;
  _thread.StartAutoSave();
  _thread.StartAutoSave();
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, airlift::LogLevel::Warning);
  EXPECT_EQ(log.Lines()[0].text, "Thread is already started");

  // One loop: one change is written once. Two loops would each write it.
  _container.times = 1;
  ASSERT_TRUE(_file->WaitUntil([&] { return _file->WriteCount(kThreadStorePath) >= 1; }));
  std::this_thread::sleep_for(3 * SavableThread::kPassPeriod);
  EXPECT_EQ(_file->Attempts(kThreadStorePath), 1u);
}

TEST_F(SavableThreadTest, NothingIsWrittenBeforeTheFirstChange) {
  _thread.StartAutoSave();
  std::this_thread::sleep_for(3 * SavableThread::kPassPeriod);
  EXPECT_EQ(_file->Attempts(kThreadStorePath), 0u);
}

TEST_F(SavableThreadTest, DisposeEndsTheLoopWithoutAnotherWrite) {
  _thread.StartAutoSave();
  _container.times = 1;
  ASSERT_TRUE(_file->WaitUntil([&] { return _file->WriteCount(kThreadStorePath) == 1; }));
  _thread.Dispose();
  ASSERT_TRUE(PollUntil([&] { return !_thread.IsRunning(); }));

  _container.times = 2;
  std::this_thread::sleep_for(3 * SavableThread::kPassPeriod);
  EXPECT_EQ(_file->Attempts(kThreadStorePath), 1u);
}

TEST_F(SavableThreadTest, AWriteUnderWayWhenDisposedCompletes) {
  _file->HoldWrites(true);
  _thread.StartAutoSave();
  _container.times = 1;
  ASSERT_TRUE(_file->WaitUntil([&] { return _file->HeldWrites() == 1; }));
  _thread.Dispose();
  EXPECT_TRUE(_thread.IsRunning()) << "the worker is inside WriteBytes";
  _file->HoldWrites(false);
  ASSERT_TRUE(PollUntil([&] { return !_thread.IsRunning(); }));
  EXPECT_EQ(_file->WriteCount(kThreadStorePath), 1u);

  _container.times = 2;
  std::this_thread::sleep_for(3 * SavableThread::kPassPeriod);
  EXPECT_EQ(_file->Attempts(kThreadStorePath), 1u);
}

TEST_F(SavableThreadTest, ReadBytesOfAMissingFileLoadsNothing) {
  DataSource data;
  data.CountInts = 4;
  _thread.ReadFile(data);
  EXPECT_EQ(data.CountInts, 0);
  EXPECT_TRUE(data.Ints.empty());
}

// The store's Dispose has the same effect: at most the pass already under way may still
// write; changes after that stay in memory.
TEST(SavableThreadStoreTest, DisposeOfTheStoreStopsItsThread) {
  auto file = std::make_shared<MemoryFileInterface>();
  SavableAPI store(SavableContext{kThreadStorePath}, file);
  store.SaveInt(1, 1);
  ASSERT_TRUE(file->WaitUntil([&] { return file->WriteCount(kThreadStorePath) == 1; }));
  store.Dispose();
  for (int i = 0; i < 5; ++i) {
    store.SaveInt(1, 2 + i);
    std::this_thread::sleep_for(SavableThread::kPassPeriod);
  }
  EXPECT_LE(file->Attempts(kThreadStorePath), 2u);
  EXPECT_EQ(store.GetInt(1), 6) << "the store keeps working in memory";
}

// Stores destroyed while their thread runs, some in the middle of a write: the destructor
// must stop the worker before the entries go (AddressSanitizer watches).
TEST(SavableThreadStoreTest, DestroyingARunningStoreIsSafe) {
  auto file = std::make_shared<MemoryFileInterface>();
  for (int round = 0; round < 20; ++round) {
    SavableAPI store(SavableContext{kThreadStorePath}, file);
    for (int i = 0; i < 50; ++i) store.SaveString(static_cast<std::uint16_t>(i), std::string(200, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 40));
  }
  SavableAPI last(SavableContext{kThreadStorePath}, file);
  EXPECT_LE(last.DataSource().CountString, 50);
}

}  // namespace
}  // namespace Template::Scripts::Savable
