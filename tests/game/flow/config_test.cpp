// The tuning assets: a new asset's defaults, and the game's own files.
#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/assets/load_result.h"
#include "engine/runtime/runtime.h"
#include "game/flow/game_config.h"

namespace {

// Rope and drag settings start with working values, while the times and speeds below start at zero
// and have to come from the asset file.
TEST(GameConfig, ANewAssetHasTheDesignersStartingValues) {
  const GameConfig config;
  EXPECT_FLOAT_EQ(config.MassPerPoint, 0.1f);
  EXPECT_FLOAT_EQ(config.RopeProcentToActivateRigidbody, 0.9f);
  EXPECT_FLOAT_EQ(config.FinalBotDrag, 5.0f);
  EXPECT_TRUE(config.LevelConfigs.empty());
  for (const float zero : {config.BoxAttachTime, config.HeliSpeed, config.FinalRopeUnstretchSpeed, config.RopeReturnSpeed,
                           config.MaxInputLength, config.TimeToWaitBeforeRevertHandle, config.TimeToWaitBeforeExplosion,
                           config.ShakerMagnitude, config.SceneObjectsMass}) {
    EXPECT_EQ(zero, 0.0f);
  }
  const LevelConfig level;
  EXPECT_EQ(level.ID, 0);
  EXPECT_EQ(level.Revenue, 0);
  // Three entries even when new, the same length the game's own levels are held to below.
  EXPECT_EQ(level.BotsToSave, (std::vector<int32_t>{0, 0, 0}));
}

TEST(GameConfig, TheGamesConfigLoadsWithALevelConfigPerLevelInOrder) {
  airlift::AssetDatabase assets(airlift::DefaultAssetsRoot());
  airlift::LoadResult result;
  const auto config = assets.LoadAsset<GameConfig>("config/game.json", result);
  // Checked before the pointer is used, so a failed load stops here and prints the loader's own
  // text.
  ASSERT_TRUE(result.Ok()) << result.Text();
  ASSERT_NE(config, nullptr);
  // With an empty list the loop below would pass without checking a level.
  ASSERT_FALSE(config->LevelConfigs.empty());
  EXPECT_GT(config->FinalRopeUnstretchSpeed, 0.0f) << "the end of a level pulls the ropes in";
  // A delay of 2 s, for example, leaves 1.5 s for the turns; at 0.5 s or less nothing would be
  // left.
  EXPECT_GT(config->TimeToWaitBeforeExplosion, 0.5f) << "the ropes' turns share T - 0.5 s";
  for (size_t i = 0; i < config->LevelConfigs.size(); ++i) {
    ASSERT_NE(config->LevelConfigs[i], nullptr) << i;
    // IDs count from one: entry 0 holds ID 1.
    EXPECT_EQ(config->LevelConfigs[i]->ID, static_cast<int32_t>(i + 1));
    EXPECT_GT(config->LevelConfigs[i]->Revenue, 0);
    EXPECT_EQ(config->LevelConfigs[i]->BotsToSave.size(), 3u);
  }
}

TEST(GameConfig, AWronglyTypedFieldIsNamedWithItsFile) {
  airlift::AssetDatabase assets(airlift::DefaultAssetsRoot());
  airlift::LoadResult result;
  // The file exists but describes a scene, so the failure has to arrive as a null asset and a
  // message in `result`.
  const auto broken = assets.LoadAsset<GameConfig>("scenes/flow_demo.json", result);
  EXPECT_EQ(broken, nullptr);
  EXPECT_FALSE(result.Ok());
  EXPECT_NE(result.Text().find("scenes/flow_demo.json"), std::string::npos) << result.Text();
}

}  // namespace
