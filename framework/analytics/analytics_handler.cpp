/*
 * Relays level reports from the game to an analytics provider that the component creates and owns.
 * The provider gets a lookup function instead of a kit pointer, so each report that needs the kit
 * searches the component's current engine for it.
 */
#include "framework/analytics/analytics_handler.h"

#include "engine/core/engine.h"
#include "engine/platform/publisher_kit.h"
#include "engine/reflect/type_registry.h"
#include "framework/analytics/game_analytics_provider.h"

namespace Template::Scripts::Analytics {

static const airlift::TypeRegistration<AnalyticsHandler> registration("AnalyticsHandler");

// Capturing this is sound because the handler owns the provider that holds the lambda. The lookup
// yields null while the component has no engine.
AnalyticsHandler::AnalyticsHandler()
    : _provider(std::make_unique<GameAnalyticsProvider>([this]() -> airlift::PublisherKit* {
        airlift::Engine* engine = GetEngine();
        return engine ? engine->FindService<airlift::PublisherKit>() : nullptr;
      })) {}

AnalyticsHandler::~AnalyticsHandler() = default;

void AnalyticsHandler::Describe(airlift::TypeBuilder<AnalyticsHandler>& t) { t.Base<airlift::Behaviour>(); }

void AnalyticsHandler::StartLevel(std::int32_t level) { _provider->StartLevel(level); }
void AnalyticsHandler::CompleteLevel(std::int32_t level) { _provider->CompleteLevel(level); }
void AnalyticsHandler::FailLevel(std::int32_t level) { _provider->FailLevel(level); }
void AnalyticsHandler::Restart(std::int32_t level) { _provider->Restart(level); }
void AnalyticsHandler::SendEvent(const std::string& level) { _provider->Event(level); }

}  // namespace Template::Scripts::Analytics
