#pragma once

#include <memory>
#include <vector>

#include "engine/reflect/data_asset.h"
#include "game/flow/level_config.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

// The tuning of the whole game: a data asset ("config/game.json") that every level scene's
// GameController names; other components reach it through GameController::ReturnConfig().
// Numbers only; nothing writes them at run time. The defaults are those of a new asset.
class GameConfig final : public airlift::DataAsset {
 public:
  float BoxAttachTime = 0.0f;            // s a hook holds the handle while the rope is reeled in
  float HeliSpeed = 0.0f;                // units/s the helicopter flies off at
  float FinalRopeUnstretchSpeed = 0.0f;  // % of the rest length per second, end of the level; > 0
  float RopeReturnSpeed = 0.0f;          // % of the rest length per second, handle coming back
  float MaxInputLength = 0.0f;           // px, the longest drag that still adds throw force
  float MassPerPoint = 0.1f;             // kg of each control point of a rope blueprint
  float TimeToWaitBeforeRevertHandle = 0.0f;  // s after a throw before the handle comes back
  // s from the end of the level to the scene's destruction; the end sequence's timings derive
  // from it.
  float TimeToWaitBeforeExplosion = 0.0f;
  float ShakerMagnitude = 0.0f;  // unused
  float SceneObjectsMass = 0.0f;  // kg given to scene objects that start to fall at the end
  float RopeProcentToActivateRigidbody = 0.9f;  // unused
  float FinalBotDrag = 5.0f;  // linear drag of a bot falling free at the end
  // One entry per level, level 1 first.
  std::vector<std::shared_ptr<LevelConfig>> LevelConfigs;

  static void Describe(airlift::TypeBuilder<GameConfig>& t);
};
