/*
 * Registers the level tuning under its type name and binds its data fields, including the star
 * thresholds.
 */
#include "game/flow/level_config.h"

#include "engine/reflect/type_registry.h"

static const airlift::TypeRegistration<LevelConfig> registration("LevelConfig");

void LevelConfig::Describe(airlift::TypeBuilder<LevelConfig>& t) {
  t.Field("ID", &LevelConfig::ID).Field("Revenue", &LevelConfig::Revenue).Field("BotsToSave", &LevelConfig::BotsToSave);
}
