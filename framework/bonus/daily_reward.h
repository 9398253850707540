#pragma once

#include <cstdint>
#include <vector>

namespace Template::Scripts::Bonus {

// What one day's collection grants. `Day` counts days since the last collection.
struct DailyReward {
  std::int32_t Day = 0;
  std::uint64_t Gold = 0;
  std::uint64_t Diamonds = 0;
  std::uint64_t Score = 0;

  bool operator==(const DailyReward&) const = default;
};

// The reward table; several entries may share a day.
struct DailyRewardConfig {
  std::vector<DailyReward> Rewards;
};

}  // namespace Template::Scripts::Bonus
