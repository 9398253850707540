#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/behaviour.h"
#include "framework/analytics/i_analytics.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

namespace Template::Scripts::Analytics {

// The game's analytics facade, reached through injection: the level flow reports starts,
// restarts and completions here, and the provider (a GameAnalyticsProvider over the engine's
// publisher kit, made with the component) turns them into the kit's calls. Level numbers are
// the scene indices the callers pass.
class AnalyticsHandler final : public airlift::Behaviour {
 public:
  AnalyticsHandler();
  ~AnalyticsHandler() override;

  void StartLevel(std::int32_t level);
  void CompleteLevel(std::int32_t level);
  void FailLevel(std::int32_t level);
  void Restart(std::int32_t level);
  void SendEvent(const std::string& level);

  static void Describe(airlift::TypeBuilder<AnalyticsHandler>& t);

 private:
  std::unique_ptr<IAnalytics> _provider;
};

}  // namespace Template::Scripts::Analytics
