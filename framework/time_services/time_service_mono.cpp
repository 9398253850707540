/*
 * Registers the component type and, in each Update, hands the engine's frame step to the
 * TimeService it holds.
 */
#include "framework/time_services/time_service_mono.h"

#include "engine/core/engine.h"
#include "engine/reflect/type_registry.h"

namespace Template::Scripts::TimeServices {

static const airlift::TypeRegistration<TimeServiceMono> registration("TimeServiceMono");

void TimeServiceMono::Describe(airlift::TypeBuilder<TimeServiceMono>& t) { t.Base<airlift::Behaviour>(); }

void TimeServiceMono::Update() {
  const airlift::Engine* engine = GetEngine();
  // Without an engine there is no time step, so the updaters are not ticked.
  if (!engine) return;
  const float deltaTime = engine->GetTime().DeltaTime();
  _timeService.UpdateFromMono(deltaTime);
}

}  // namespace Template::Scripts::TimeServices
