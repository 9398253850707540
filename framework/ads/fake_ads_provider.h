#pragma once

#include "framework/ads/i_ads_provider.h"

namespace Template::Scripts::Ads {

// Stands in until a game installs a real network: always available, every ad "watched" at once.
class FakeAdsProvider final : public IAdsProvider {
 public:
  void Init() override {}
  bool IsAvailable() override { return true; }
  void ShowAds(std::function<void(bool)> onFinish) override;
};

}  // namespace Template::Scripts::Ads
