/*
 * Checks which reward table entries DailyRewardService offers for a given number of days since the
 * last collection. Times are built as hour offsets from one fixed start, so no test depends on the
 * real clock.
 */
#include "framework/bonus/daily_reward_service.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/framework/time_services/memory_store.h"

namespace Template::Scripts::Bonus {
namespace {

using TimeServices::DateTime;

constexpr std::uint16_t Id = 1;

DateTime HoursLater(double hours) {
  // The start is in Unix seconds and leaves 43,200 when divided by 86,400, which is noon UTC;
  // offsets in whole days stay at noon.
  constexpr std::int64_t start = DateTime::UnixEpochTicks + 1'777'636'800LL * DateTime::TicksPerSecond;
  return {start + static_cast<std::int64_t>(hours * DateTime::TicksPerHour)};
}

// The first number of a row is its day: day 0 has one entry, day 1 has two and day 2 has one.
const DailyRewardConfig Table = {{
    {0, 10, 0, 1},
    {1, 20, 1, 2},
    {1, 0, 5, 0},
    {2, 40, 2, 4},
}};

TEST(DailyRewardService, PicksTheEntriesOfTheDaysSinceTheLastCollection) {
  auto store = TimeServices::test::MemoryStore();
  DailyRewardService service(*store, Id, Table);
  EXPECT_EQ(service.GetRewards(HoursLater(0)), (std::vector<DailyReward>{Table.Rewards[0]}));
  // No collection yet: the first call's moment is day 0.
  EXPECT_EQ(service.GetRewards(HoursLater(24)), (std::vector<DailyReward>{Table.Rewards[1], Table.Rewards[2]}));
  EXPECT_EQ(service.GetRewards(HoursLater(48)), (std::vector<DailyReward>{Table.Rewards[3]}));
  service.GotReward(HoursLater(48));
  // Collecting at hour 48 makes that moment the new day 0, so hour 72 is day 1 again, not day 3.
  EXPECT_EQ(service.GetRewards(HoursLater(48)), (std::vector<DailyReward>{Table.Rewards[0]}));
  EXPECT_EQ(service.GetRewards(HoursLater(72)), (std::vector<DailyReward>{Table.Rewards[1], Table.Rewards[2]}));
}

TEST(DailyRewardService, ADayWithoutEntriesGivesNothing) {
  auto store = TimeServices::test::MemoryStore();
  DailyRewardService service(*store, Id, Table);
  service.GotReward(HoursLater(0));
  // Day 7 lies past the last row; the table neither wraps round nor repeats its final day.
  EXPECT_TRUE(service.GetRewards(HoursLater(7 * 24)).empty());
  EXPECT_TRUE(service.GetRewards(HoursLater(-24)).empty());  // clock turned back a day
  DailyRewardService empty(*store, Id, DailyRewardConfig{});
  EXPECT_TRUE(empty.GetRewards(HoursLater(0)).empty());
}

}  // namespace
}  // namespace Template::Scripts::Bonus
