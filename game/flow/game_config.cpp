/*
 * Makes the tuning asset known to the type registry by name and ties its numbers, and the list of
 * level entries, to text keys.
 */
#include "game/flow/game_config.h"

#include "engine/reflect/type_registry.h"

static const airlift::TypeRegistration<GameConfig> registration("GameConfig");

void GameConfig::Describe(airlift::TypeBuilder<GameConfig>& t) {
  // Each key repeats its member's spelling, "Procent" included; renaming a key here without
  // changing the data that uses it breaks the match. A new member needs its own entry.
  t.Field("BoxAttachTime", &GameConfig::BoxAttachTime)
      .Field("HeliSpeed", &GameConfig::HeliSpeed)
      .Field("FinalRopeUnstretchSpeed", &GameConfig::FinalRopeUnstretchSpeed)
      .Field("RopeReturnSpeed", &GameConfig::RopeReturnSpeed)
      .Field("MaxInputLength", &GameConfig::MaxInputLength)
      .Field("MassPerPoint", &GameConfig::MassPerPoint)
      .Field("TimeToWaitBeforeRevertHandle", &GameConfig::TimeToWaitBeforeRevertHandle)
      .Field("TimeToWaitBeforeExplosion", &GameConfig::TimeToWaitBeforeExplosion)
      .Field("ShakerMagnitude", &GameConfig::ShakerMagnitude)
      .Field("SceneObjectsMass", &GameConfig::SceneObjectsMass)
      .Field("RopeProcentToActivateRigidbody", &GameConfig::RopeProcentToActivateRigidbody)
      .Field("FinalBotDrag", &GameConfig::FinalBotDrag)
      .Field("LevelConfigs", &GameConfig::LevelConfigs);
}
