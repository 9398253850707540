/*
 * Exposes the tuning fields to the type registry and reads them for other components through free
 * functions that accept an unset controller, so callers need no null test of their own.
 */
#include "game/feedback/tuning_source.h"

#include "engine/reflect/type_registry.h"

static const airlift::TypeRegistration<TuningSource> registration("TuningSource");

void TuningSource::Describe(airlift::TypeBuilder<TuningSource>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("TimeToWaitBeforeExplosion", &TuningSource::TimeToWaitBeforeExplosion);
  t.Field("HeliSpeed", &TuningSource::HeliSpeed);
  t.Field("SceneObjectsMass", &TuningSource::SceneObjectsMass);
  t.Field("FinalBotDrag", &TuningSource::FinalBotDrag);
  t.Field("CreateRopeFromHeli", &TuningSource::CreateRopeFromHeli);
}

namespace Tuning {

float TimeToWaitBeforeExplosion(const GameControllerRef& controller) {
  // With no controller the delay is 0, which `Utils::WaitForSeconds` turns into a wait until the
  // next frame.
  return controller ? controller->TimeToWaitBeforeExplosion : 0.0f;
}
float HeliSpeed(const GameControllerRef& controller) { return controller ? controller->HeliSpeed : 0.0f; }
float SceneObjectsMass(const GameControllerRef& controller) {
  return controller ? controller->SceneObjectsMass : 0.0f;
}
// Lets a caller tell a missing controller from one whose values are really 0.
bool HasConfig(const GameControllerRef& controller) { return static_cast<bool>(controller); }
bool CreateRopeFromHeli(const GameControllerRef& controller) {
  return controller && controller->CreateRopeFromHeli;
}

}  // namespace Tuning
