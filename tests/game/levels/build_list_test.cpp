#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "game/flow/game_controller.h"
#include "tests/support/scene_harness.h"

namespace {

using airlift::testing::SceneHarness;

// Every scene the player can reach: it loads, wakes and runs its first seconds without one
// error or warning in the log, and every level has a controller, bots and a way to start.
TEST(BuildList, EverySceneLoadsAndStartsWithoutAnErrorOrAWarning) {
  SceneHarness probe;
  const int count = probe.GetEngine().Scenes().SceneCount();
  ASSERT_GE(count, 2) << "the build list needs the first scene and a level";
  for (int index = 0; index < count; ++index) {
    const std::string path = probe.GetEngine().Scenes().BuildList()[static_cast<size_t>(index)];
    SCOPED_TRACE(path);
    SceneHarness game;
    ASSERT_TRUE(game.Load(index));
    game.Step(index == 0 ? 1 : 120);  // scene 0 hands over after one frame
    for (const auto& line : game.Log().Lines()) {
      EXPECT_LT(line.level, airlift::LogLevel::Warning) << line.text;
    }
    if (index == 0) continue;
    const GameController* controller = game.Find<GameController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->CurrentLevelID(), index);
    EXPECT_GT(controller->ReturnNumberOfBots(), 0);
    EXPECT_NE(controller->ReturnLevelConfig(), nullptr) << "no LevelConfig for the level";
    EXPECT_FALSE(controller->IsDecided());
  }
}

TEST(BuildList, TheFirstSceneHandsOverToTheFurthestLevelReached) {
  SceneHarness fresh;
  ASSERT_TRUE(fresh.Load(0));
  fresh.Step(3);
  EXPECT_EQ(fresh.GetEngine().Scenes().ActiveSceneIndex(), 1);

  SceneHarness back;
  const int last = back.GetEngine().Scenes().SceneCount() - 1;
  back.GetRuntime().Prefs().SetInt("CurrentScene", last);
  ASSERT_TRUE(back.Load(0));
  back.Step(3);
  EXPECT_EQ(back.GetEngine().Scenes().ActiveSceneIndex(), last);
}

}  // namespace
