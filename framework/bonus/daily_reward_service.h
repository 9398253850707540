#pragma once

#include <cstdint>
#include <vector>

#include "framework/bonus/daily_reward.h"
#include "framework/time_services/daily_detector.h"

namespace Template::Scripts::Bonus {

// Picks the day's rewards from a table by the days since the last collection, and records
// collections. The store must outlive the service.
class DailyRewardService {
 public:
  DailyRewardService(Savable::SavableAPI& savable, std::uint16_t saveId, DailyRewardConfig config);

  // Every table entry for the whole days since the last collection, in table order; empty
  // when the table has none for that day. Before the first collection the day is 0 and
  // `now` is kept as its start.
  std::vector<DailyReward> GetRewards(TimeServices::DateTime now);
  // The rewards were collected at `now`: the day count starts again from 0.
  void GotReward(TimeServices::DateTime now);

 private:
  TimeServices::DailyDetector _detector;
  DailyRewardConfig _config;
};

}  // namespace Template::Scripts::Bonus
