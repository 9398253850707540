/*
 * Selects reward entries by day count, leaving the count and its storage to the detector.
 */
#include "framework/bonus/daily_reward_service.h"

namespace Template::Scripts::Bonus {

DailyRewardService::DailyRewardService(Savable::SavableAPI& savable, std::uint16_t saveId, DailyRewardConfig config)
    : _detector(savable, saveId), _config(std::move(config)) {}

std::vector<DailyReward> DailyRewardService::GetRewards(TimeServices::DateTime now) {
  // Read once, so the entries are compared with the same day: on day 2, entries for day 1 are not
  // included.
  const std::int32_t day = _detector.GetCurrentDay(now);
  std::vector<DailyReward> rewards;
  for (const DailyReward& reward : _config.Rewards) {
    if (reward.Day == day) rewards.push_back(reward);
  }
  return rewards;
}

void DailyRewardService::GotReward(TimeServices::DateTime now) { _detector.SetCurrentDay(now); }

}  // namespace Template::Scripts::Bonus
