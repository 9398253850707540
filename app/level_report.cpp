/*
 * Sums up a level from the scene's GameController, looked up afresh on each call, so no state is
 * kept between calls.
 */
#include "app/level_report.h"

#include "engine/core/scene.h"
#include "game/flow/game_controller.h"

namespace airlift {

std::string LevelReport(const Scene& scene) {
  const GameController* controller = scene.FindObjectOfType<GameController>();
  if (!controller) return {};
  // Whether it is decided comes first: an open level is not won and would otherwise read "lost".
  const char* state = !controller->IsDecided() ? "undecided" : controller->IsWon() ? "won" : "lost";
  return std::string(state) + ", " + std::to_string(controller->ReturnNumberOfAttachedBots()) + " of " +
         std::to_string(controller->ReturnNumberOfBots()) + " bots fastened";
}

bool LevelDecided(const Scene& scene) {
  const GameController* controller = scene.FindObjectOfType<GameController>();
  return controller && controller->IsDecided();
}

}  // namespace airlift
