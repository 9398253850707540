/*
 * Answers a show request with success before the call returns.
 */
#include "framework/ads/fake_ads_provider.h"

namespace Template::Scripts::Ads {

void FakeAdsProvider::ShowAds(std::function<void(bool)> onFinish) {
  if (onFinish) onFinish(true);
}

}  // namespace Template::Scripts::Ads
