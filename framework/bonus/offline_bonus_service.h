#pragma once

#include <cstdint>

#include "framework/bonus/i_savable_offline_data.h"
#include "framework/bonus/offline_bonus_config.h"
#include "framework/time_services/i_missing_handler.h"

namespace Template::Scripts::Bonus {

// Credits gold, diamonds and score for time away, in proportion to the missed seconds. Hook it
// to a MissingDetector with Register. The data holder must outlive the service.
class OfflineBonusService final : public TimeServices::IMissingHandler {
 public:
  OfflineBonusService(const OfflineBonusConfig& config, ISavableOfflineData& savable);

  // Each total grows by seconds x rate, computed in single precision and rounded to the
  // nearest whole amount, halves to even (2.5 s at 1 a second gives 2, 3.5 s gives 4). Gold,
  // then diamonds, then score, each read and written once. A negative or not-a-number gap
  // changes nothing. Amounts and totals stop at the largest 64-bit value instead of wrapping.
  void OnMissing(double secondMissing) override;

  // One kind's increase; public for the rounding tests.
  static std::uint64_t Amount(float seconds, std::uint64_t perSecond);

 private:
  OfflineBonusConfig _config;
  ISavableOfflineData& _savable;
};

}  // namespace Template::Scripts::Bonus
