/*
 * Reads tuning values through the controller reference, replacing an absent controller with 0 or
 * false so that callers need no null check.
 */
#include "game/flow/tuning.h"

#include "game/flow/game_controller.h"

namespace Tuning {

float TimeToWaitBeforeExplosion(const GameControllerRef& controller) {
  return controller ? controller->ReturnConfig().TimeToWaitBeforeExplosion : 0.0f;
}
float HeliSpeed(const GameControllerRef& controller) {
  return controller ? controller->ReturnConfig().HeliSpeed : 0.0f;
}
float SceneObjectsMass(const GameControllerRef& controller) {
  return controller ? controller->ReturnConfig().SceneObjectsMass : 0.0f;
}
// Tells a configured 0 from the 0 that the getters return when there is no controller.
bool HasConfig(const GameControllerRef& controller) { return static_cast<bool>(controller); }
bool CreateRopeFromHeli(const GameControllerRef& controller) {
  return controller && controller->CreateRopeFromHeli();
}

}  // namespace Tuning
