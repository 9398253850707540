/*
 * Registers a component whose _analytics field is an In point, filled by the injector from its
 * list by exact type.
 */
#include "framework/analytics/scene_based_analytics.h"

#include "engine/reflect/type_registry.h"

namespace Template::Scripts::Analitics {

static const airlift::TypeRegistration<SceneBasedAnalytics> registration("SceneBasedAnalytics");

void SceneBasedAnalytics::Describe(airlift::TypeBuilder<SceneBasedAnalytics>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_analytics", &SceneBasedAnalytics::_analytics);
}

}  // namespace Template::Scripts::Analitics
