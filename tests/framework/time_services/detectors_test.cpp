/*
 * Checks two detectors that keep a date as ticks in a savable store. MissingDetector is ticked by
 * a TimeService, compares the current time with the stored one and reports long gaps to its
 * handlers; DailyDetector counts days since the stored date. Times are handed in or come from a
 * replaceable clock, so the tests move time by hand, apart from the last one, which reads the real
 * clock. Each test has its own in-memory store, and the detectors under test share one key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "framework/time_services/daily_detector.h"
#include "framework/time_services/missing_detector.h"
#include "tests/framework/time_services/memory_store.h"

namespace Template::Scripts::TimeServices {
namespace {

constexpr std::uint16_t Id = 3;
// 2026-05-01 12:00 local, as ticks.
constexpr std::int64_t Noon = DateTime::UnixEpochTicks + 1'777'636'800LL * DateTime::TicksPerSecond;

DateTime At(double secondsAfterNoon) {
  return {Noon + static_cast<std::int64_t>(secondsAfterNoon * DateTime::TicksPerSecond)};
}

// Keeps its own gaps, but writes its name to a list shared by all recorders, which is how the
// order between handlers becomes visible.
class Recorder final : public IMissingHandler {
 public:
  Recorder(std::string name, std::vector<std::string>& order) : _name(std::move(name)), _order(order) {}
  void OnMissing(double secondMissing) override {
    gaps.push_back(secondMissing);
    _order.push_back(_name);
  }
  std::vector<double> gaps;

 private:
  std::string _name;
  std::vector<std::string>& _order;
};

class MissingDetectorTest : public ::testing::Test {
 protected:
  std::unique_ptr<Savable::SavableAPI> store = test::MemoryStore();
  TimeService service;
  DateTime now = At(0);
  // Declared after the store, service and time it refers to, so it is built after them and
  // destroyed before them. The lambda reads now at each call, so changing the member moves the
  // detector's clock.
  MissingDetector detector{*store, service, Id, [this] { return now; }};
  std::vector<std::string> order;
  Recorder handler{"h", order};

  void SetUp() override { detector.Register(handler); }
  // Moves the clock first and then ticks. The delta passed on stays 1/60 whatever the clock did,
  // so a reported gap can only come from the clock.
  void Frame(double secondsLater) {
    now.ticks += static_cast<std::int64_t>(secondsLater * DateTime::TicksPerSecond);
    service.UpdateFromMono(1.0f / 60.0f);
  }
};

TEST_F(MissingDetectorTest, FirstFrameReportsNothingAndStoresNow) {
  EXPECT_EQ(service.Count(), 1u);  // registered itself
  Frame(0);
  EXPECT_TRUE(handler.gaps.empty());
  EXPECT_EQ(store->GetLong(Id), now.ticks);
}

// The frame after the pause is a sixtieth of a second later and must not report again, because the
// stored time moved on with the pause.
TEST_F(MissingDetectorTest, ReportsAPauseOnceOnTheFirstFrameAfterIt) {
  Frame(0);
  Frame(1.0 / 60.0);
  Frame(90.0);
  Frame(1.0 / 60.0);
  ASSERT_EQ(handler.gaps.size(), 1u);
  EXPECT_NEAR(handler.gaps[0], 90.0, 1e-6);
  EXPECT_EQ(store->GetLong(Id), now.ticks);
}

TEST_F(MissingDetectorTest, OnlyGapsOfMoreThanOneSecondCount) {
  Frame(0);
  Frame(1.0);  // exactly one second: not more
  EXPECT_TRUE(handler.gaps.empty());
  // One tick over a second, the smallest gap that counts.
  now.ticks += DateTime::TicksPerSecond + 1;
  service.UpdateFromMono(0.0f);
  ASSERT_EQ(handler.gaps.size(), 1u);
  EXPECT_GT(handler.gaps[0], 1.0);
}

// The earlier time replaces the stored one, so five seconds later the gap is 5. Had the old time
// been kept, the difference would still be negative, -3595, and nothing would be reported.
TEST_F(MissingDetectorTest, AClockTurnedBackReportsNothingAndRestartsFromThere) {
  Frame(0);
  Frame(-3600.0);
  EXPECT_TRUE(handler.gaps.empty());
  EXPECT_EQ(store->GetLong(Id), now.ticks);
  Frame(5.0);
  ASSERT_EQ(handler.gaps.size(), 1u);
  EXPECT_NEAR(handler.gaps[0], 5.0, 1e-6);
}

TEST_F(MissingDetectorTest, HandlersHearGapsInRegistrationOrder) {
  Recorder second("second", order);
  detector.Register(second);
  detector.Register(handler);  // twice: called twice
  Frame(0);
  Frame(10.0);
  EXPECT_EQ(order, (std::vector<std::string>{"h", "second", "h"}));
  order.clear();
  detector.UnRegister(handler);  // the first registration only
  Frame(10.0);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "h"}));
}

// Covers a negative value, one tick past the maximum and the lowest 64-bit number. The first frame
// must replace the value with now instead of computing a gap from it; the second confirms a gap of
// zero.
TEST_F(MissingDetectorTest, AStoredValueThatIsNoDateCountsAsNow) {
  for (std::int64_t damaged : {std::int64_t{-5}, DateTime::MaxTicks + 1, INT64_MIN}) {
    SCOPED_TRACE(damaged);
    airlift::LogCapture log;
    store->SaveLong(Id, damaged);
    Frame(0);
    Frame(0);
    EXPECT_TRUE(handler.gaps.empty());
    EXPECT_EQ(store->GetLong(Id), now.ticks);
  }
}

// The detector registers itself in its constructor and must leave in its destructor; otherwise the
// last tick would call a destroyed object.
TEST(MissingDetector, LeavesItsServiceWhenItGoes) {
  auto store = test::MemoryStore();
  TimeService service;
  {
    MissingDetector detector(*store, service, Id);
    EXPECT_EQ(service.Count(), 1u);
  }
  EXPECT_EQ(service.Count(), 0u);
  service.UpdateFromMono(0.0f);
}

TEST(DailyDetector, CountsWholeDaysRoundingHalvesToEven) {
  struct Case {
    double hours;
    std::int32_t days;
  };
  const Case cases[] = {
      {0, 0},  {11, 0}, {12, 0},  // half a day rounds to the even 0
      {13, 1}, {24, 1}, {36, 2},  // 1.5 -> 2
      {60, 2},                    // 2.5 -> 2
      {84, 4},                    // 3.5 -> 4
      {24 * 400, 400}, {-36, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hours);
    // A new store for each case, so no start date carries over from the case before.
    auto store = test::MemoryStore();
    DailyDetector detector(*store, Id);
    detector.SetCurrentDay(At(0));
    EXPECT_EQ(detector.GetCurrentDay(At(c.hours * 3600.0)), c.days);
  }
}

// The first query stores its own time as the start, so the query 48 hours later answers 2.
TEST(DailyDetector, WithoutADateTheDayIsZeroAndNowIsKept) {
  auto store = test::MemoryStore();
  DailyDetector detector(*store, Id);
  EXPECT_EQ(detector.GetCurrentDay(At(0)), 0);
  EXPECT_EQ(store->GetLong(Id), At(0).ticks);
  EXPECT_EQ(detector.GetCurrentDay(At(48 * 3600.0)), 2);
}

// The damaged date is reported once in the log, and the second query already counts from the
// replacement.
TEST(DailyDetector, AStoredValueThatIsNoDateStartsAgainFromNow) {
  auto store = test::MemoryStore();
  store->SaveLong(Id, -1);
  airlift::LogCapture log;
  DailyDetector detector(*store, Id);
  EXPECT_EQ(detector.GetCurrentDay(At(0)), 0);
  EXPECT_EQ(log.Count("which is no date"), 1u);
  EXPECT_EQ(detector.GetCurrentDay(At(24 * 3600.0)), 1);
}

TEST(DateTime, NowIsTheLocalClockAsTicks) {
  const DateTime now = DateTime::Now();
  EXPECT_TRUE(DateTime::IsValid(now.ticks));
  const std::time_t unixSeconds = std::time(nullptr);
  std::tm local{};
  localtime_r(&unixSeconds, &local);
  const std::int64_t expected =
      DateTime::UnixEpochTicks + (static_cast<std::int64_t>(unixSeconds) + local.tm_gmtoff) * DateTime::TicksPerSecond;
  // Two seconds of slack, because the clocks are read one after the other and std::time drops the
  // fraction.
  EXPECT_NEAR(static_cast<double>(now.ticks - expected), 0.0, 2.0 * DateTime::TicksPerSecond);
}

}  // namespace
}  // namespace Template::Scripts::TimeServices
