/*
 * Turns level events into publisher kit calls. The level methods fetch the kit through Kit(),
 * which asks the source again each time and keeps no pointer, so a kit that appears later is
 * picked up.
 */
#include "framework/analytics/game_analytics_provider.h"

#include "engine/core/log.h"
#include "engine/platform/publisher_kit.h"

namespace Template::Scripts::Analytics {

GameAnalyticsProvider::GameAnalyticsProvider(KitSource kit) : _kit(std::move(kit)) {}

airlift::PublisherKit* GameAnalyticsProvider::Kit() {
  airlift::PublisherKit* kit = _kit ? _kit() : nullptr;
  // The flag silences only repeated warnings; the lookup still runs on the next event.
  if (!kit && !_warned) {
    airlift::Log::Warning("analytics: the engine has no publisher kit; level events are dropped");
    _warned = true;
  }
  return kit;
}

void GameAnalyticsProvider::Event(const std::string&) {}

void GameAnalyticsProvider::StartLevel(std::int32_t level) {
  if (auto* kit = Kit()) kit->LevelStarted(level);
}

void GameAnalyticsProvider::CompleteLevel(std::int32_t level) {
  airlift::PublisherKit* kit = Kit();
  // Without a kit, both the interstitial and the completion event are skipped.
  if (!kit) return;
  airlift::InterstitialRequest request;
  request.level = level;
  kit->ShowInterstitial(request, InterstitialShowLevel);
  kit->LevelComplete(level);
}

void GameAnalyticsProvider::FailLevel(std::int32_t level) {
  if (auto* kit = Kit()) kit->LevelFailed(level);
}

void GameAnalyticsProvider::Restart(std::int32_t level) {
  if (auto* kit = Kit()) kit->LevelRestart(level);
}

}  // namespace Template::Scripts::Analytics
