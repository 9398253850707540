/*
 * Checks which scene the FirstScene component opens at start-up: the level stored under
 * "CurrentScene", level 1 when the stored number is missing or too low, or a random level once all
 * are finished. Each run gets a fresh SceneHarness; a test that needs a stored level writes it
 * before loading scene 0, then steps frames until the load has happened.
 */
#include "framework/first_scene/first_scene.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/publisher_kit.h"
#include "tests/support/scene_harness.h"

namespace Template::Scripts::FirstScene {
namespace {

using airlift::testing::SceneHarness;

const std::filesystem::path TestAssets = std::filesystem::path(AIRLIFT_SOURCE_DIR) / "tests/framework/levels/data";
constexpr int SceneCount = 10;

int Active(SceneHarness& harness) { return harness.GetEngine().Scenes().ActiveSceneIndex(); }

TEST(FirstScene, FreshInstallLoadsLevelOneAfterOneFrameAt60Fps) {
  SceneHarness harness({.assetsRoot = TestAssets});
  ASSERT_TRUE(harness.Load(0));
  harness.Step();
  EXPECT_EQ(harness.GetEngine().GetTime().TargetFrameRate(), 60);
  EXPECT_EQ(Active(harness), 0);  // waits a frame for the bootstrap
  harness.Step();
  EXPECT_EQ(Active(harness), 1);
  EXPECT_FALSE(harness.GetRuntime().Prefs().HasKey("CurrentScene"));  // nothing to mend
  EXPECT_FALSE(harness.Log().Contains("does not exist"));
}

// A number below 1 is mended in the store, so -3 becomes 1. A number past the last level is kept:
// 25 stays 25 and a random level opens.
struct StoredCase {
  int stored;
  int expectedStored;
  int expectedScene;  // -1: a random level
};

TEST(FirstScene, LoadsTheStoredLevelAndMendsWhatNoSceneMatches) {
  const std::vector<StoredCase> cases = {
      {0, 1, 1},   {-3, 1, 1}, {1, 1, 1}, {5, 5, 5}, {9, 9, 9},
      // Every level finished: scene 10 does not exist, so a random level, as Continue does.
      {10, 10, -1}, {25, 25, -1},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.stored);
    SceneHarness harness({.assetsRoot = TestAssets});
    harness.GetRuntime().Prefs().SetInt("CurrentScene", c.stored);
    ASSERT_TRUE(harness.Load(0));
    // The component waits during the first frame and the level opens in the second; after a single
    // step scene 0 would still be active.
    harness.Step(2);
    EXPECT_EQ(harness.GetRuntime().Prefs().GetInt("CurrentScene"), c.expectedStored);
    if (c.expectedScene >= 0) {
      EXPECT_EQ(Active(harness), c.expectedScene);
    } else {
      EXPECT_GE(Active(harness), 1);
      EXPECT_LE(Active(harness), SceneCount - 1);
    }
    EXPECT_FALSE(harness.Log().Contains("does not exist"));
  }
}

TEST(FirstScene, AfterTheLastLevelEveryStartDrawsALevel) {
  std::set<int> loaded;
  // One draw per seed. At least four different levels must turn up in 40 draws, so a fixed choice
  // fails.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SceneHarness harness({.assetsRoot = TestAssets, .seed = seed});
    harness.GetRuntime().Prefs().SetInt("CurrentScene", SceneCount);
    ASSERT_TRUE(harness.Load(0));
    harness.Step(2);
    loaded.insert(Active(harness));
  }
  EXPECT_GE(*loaded.begin(), 1);
  EXPECT_LE(*loaded.rbegin(), SceneCount - 1);
  EXPECT_GT(loaded.size(), 3u);
}

// Three frames but one message: the complaint must not repeat each frame, and no load may be
// queued.
TEST(FirstScene, WithoutProgressionSaysSoAndStays) {
  SceneHarness harness({.assetsRoot = TestAssets});
  airlift::Scene& scene = harness.NewScene("first");
  scene.CreateObject("First").AddComponent<FirstScene>();
  harness.Step(3);
  EXPECT_EQ(harness.Log().Count("no SceneProgression"), 1u);
  EXPECT_FALSE(harness.GetEngine().Scenes().HasPendingLoad());
}

}  // namespace
}  // namespace Template::Scripts::FirstScene
