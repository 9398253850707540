#pragma once

#include <functional>

#include "framework/analytics/i_analytics.h"

namespace airlift {
class PublisherKit;
}

namespace Template::Scripts::Analytics {

// Forwards level events to the engine's publisher kit, and shows an interstitial ad on every
// completed level: the request comes first, then the level-complete event, both with the
// same level. Scores are never sent; free-form events are dropped.
class GameAnalyticsProvider final : public IAnalytics {
 public:
  // Where the kit is at the moment of each call (it belongs to the engine, which may change
  // under a component); a null answer drops the event with one warning per provider.
  using KitSource = std::function<airlift::PublisherKit*()>;

  explicit GameAnalyticsProvider(KitSource kit);

  void Event(const std::string& id) override;
  void StartLevel(std::int32_t level) override;
  void CompleteLevel(std::int32_t level) override;
  void FailLevel(std::int32_t level) override;
  void Restart(std::int32_t level) override;

  // The kit's own level argument of the show call; the request carries the real level.
  static constexpr std::int32_t InterstitialShowLevel = -1;

 private:
  airlift::PublisherKit* Kit();

  KitSource _kit;
  bool _warned = false;
};

}  // namespace Template::Scripts::Analytics
