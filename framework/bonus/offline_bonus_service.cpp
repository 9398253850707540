#include "framework/bonus/offline_bonus_service.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Template::Scripts::Bonus {
namespace {

constexpr std::uint64_t Max = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) { return b > Max - a ? Max : a + b; }

}  // namespace

OfflineBonusService::OfflineBonusService(const OfflineBonusConfig& config, ISavableOfflineData& savable)
    : _config(config), _savable(savable) {}

std::uint64_t OfflineBonusService::Amount(float seconds, std::uint64_t perSecond) {
  const float product = seconds * static_cast<float>(perSecond);
  const float rounded = std::nearbyint(product);  // halves to even in the default mode
  if (!(rounded > 0.0f)) return 0;
  // 2^64 is exactly representable; anything at or above it would not convert.
  if (rounded >= 18446744073709551616.0f) return Max;
  return static_cast<std::uint64_t>(rounded);
}

void OfflineBonusService::OnMissing(double secondMissing) {
  if (!(secondMissing >= 0.0)) return;
  // Beyond the float range the conversion would be undefined; the largest float saturates anyway.
  const auto s = static_cast<float>(std::min(secondMissing, static_cast<double>(std::numeric_limits<float>::max())));
  _savable.SetGold(SaturatingAdd(_savable.Gold(), Amount(s, _config.GoldPerMissingSeconds)));
  _savable.SetDiamond(SaturatingAdd(_savable.Diamond(), Amount(s, _config.DiamondPerMissingSeconds)));
  _savable.SetScore(SaturatingAdd(_savable.Score(), Amount(s, _config.ScorePerMissingSeconds)));
}

}  // namespace Template::Scripts::Bonus
