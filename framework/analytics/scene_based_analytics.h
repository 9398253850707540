#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/analytics/analytics_handler.h"

// Spelled as the framework has always spelled it; scenes name the type, not the namespace.
namespace Template::Scripts::Analitics {

// Holds the scene's analytics facade for scene-specific reports; it sends none of its own.
class SceneBasedAnalytics final : public airlift::Behaviour {
 public:
  static void Describe(airlift::TypeBuilder<SceneBasedAnalytics>& t);

  airlift::Ref<Analytics::AnalyticsHandler> _analytics;
};

}  // namespace Template::Scripts::Analitics
