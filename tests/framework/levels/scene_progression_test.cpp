/*
 * Drives SceneProgression through a headless game and checks the scene that ends up active, the
 * progress kept in the preferences and the events that reach the publisher kit. A typical test
 * sets preferences, calls Game::Open to load a level and run the frame that wires its component,
 * calls one of the load methods and steps once more, because the load itself waits for the end of
 * the frame. The last test uses a bare engine to show what happens without a preference store.
 */
#include "framework/levels/scene_progression.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/platform/publisher_kit.h"
#include "tests/support/scene_harness.h"

namespace Template::Scripts::Levels {
namespace {

using airlift::PublisherEvent;
using airlift::PublisherEventKind;
using airlift::testing::SceneHarness;

const std::filesystem::path TestAssets = std::filesystem::path(AIRLIFT_SOURCE_DIR) / "tests/framework/levels/data";
constexpr int SceneCount = 10;  // the first scene and levels 1 to 9

// A headless game over the test build list, with a publisher kit to watch.
struct Game {
  // The engine takes ownership of the kit; the pointer kept here is valid as long as the harness
  // lives. The kit is installed before any scene loads, so it is there when the first component is
  // wired.
  explicit Game(uint64_t seed = 1) : harness({.assetsRoot = TestAssets, .seed = seed}) {
    kit = &harness.GetEngine().SetService(std::make_unique<airlift::PublisherKit>(harness.DataDir()));
  }
  airlift::Preferences& Prefs() { return harness.GetRuntime().Prefs(); }
  int Active() { return harness.GetEngine().Scenes().ActiveSceneIndex(); }
  // Opens a level and lets its bootstrap wire it.
  SceneProgression& Open(int index) {
    EXPECT_TRUE(harness.Load(index));
    harness.Step();
    // The component belongs to the scene just loaded. After a step that loads another scene it has
    // to be looked up again.
    SceneProgression* progression = harness.Find<SceneProgression>();
    EXPECT_NE(progression, nullptr);
    EXPECT_TRUE(progression->_analytics);
    return *progression;
  }

  SceneHarness harness;
  airlift::PublisherKit* kit = nullptr;
};

TEST(SceneProgression, FreshStoreAnswersTheDefaults) {
  Game game;
  SceneProgression& progression = game.Open(1);
  EXPECT_EQ(progression.CurrentScene(), 1);
  EXPECT_EQ(progression.FarLoaded(), 0);
  EXPECT_EQ(progression.TotalFinishedScenes(), 1);
  progression.SetFarLoaded(7);
  EXPECT_EQ(game.Prefs().GetInt("FarLoaded"), 7);
  EXPECT_EQ(progression.FarLoaded(), 7);
}

// active is the level being finished, storedCurrent the furthest one reached before. Finishing
// level 3 with 3 stored moves the store to 4, while replaying level 2 with 5 stored leaves 5 and
// opens level 5. Finishing level 9 stores 10, which is no scene: isFinalRandom then decides
// between a random level and staying with level 9. The store does not grow past 10.
struct ContinueCase {
  const char* name;
  int active;
  std::optional<int> storedCurrent;  // none: never stored
  bool isFinalRandom;
  int expectedCurrent;
  int expectedScene;  // -1: a random level
};

TEST(SceneProgression, ContinueLeadsToTheFurthestLevelReached) {
  const std::vector<ContinueCase> cases = {
      {"next level", 3, 3, true, 4, 4},
      {"first continue of a fresh game", 1, std::nullopt, true, 2, 2},
      {"replayed earlier level", 2, 5, true, 5, 5},
      {"last level, random after it", 9, 9, true, 10, -1},
      {"last level, without random", 9, 9, false, 10, 9},
      {"all finished already, without random", 4, 10, false, 10, 9},
      {"all finished already, random", 4, 10, true, 10, -1},
  };
  for (const ContinueCase& c : cases) {
    SCOPED_TRACE(c.name);
    Game game;
    if (c.storedCurrent) game.Prefs().SetInt("CurrentScene", *c.storedCurrent);
    // Deliberately unlike the level numbers: the total has to rise by exactly one, from 6 to 7, in
    // each case, a replay included.
    game.Prefs().SetInt("TotalFinishedScenes", 6);
    SceneProgression& progression = game.Open(c.active);

    progression.LoadNextScene(c.isFinalRandom);
    EXPECT_EQ(game.Prefs().GetInt("TotalFinishedScenes"), 7);
    EXPECT_EQ(game.Prefs().GetInt("CurrentScene"), c.expectedCurrent);
    // Both events carry the level just finished, not the one about to open, and the interstitial
    // comes first.
    const std::vector<PublisherEvent> reported = {{PublisherEventKind::Interstitial, c.active, std::nullopt, -1},
                                                  {PublisherEventKind::LevelComplete, c.active}};
    EXPECT_EQ(game.kit->Events(), reported);

    EXPECT_EQ(game.Active(), c.active);  // loads happen at the end of the frame
    game.harness.Step();
    if (c.expectedScene >= 0) {
      EXPECT_EQ(game.Active(), c.expectedScene);
    } else {
      EXPECT_GE(game.Active(), 1);
      EXPECT_LE(game.Active(), SceneCount - 1);
    }
  }
}

TEST(SceneProgression, RandomLevelsAfterTheLastCoverTheLevelsAndNeverTheFirstScene) {
  std::set<int> loaded;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Game game(seed);
    game.Prefs().SetInt("CurrentScene", SceneCount);
    // The stored 10 marks all levels as finished, so leaving level 5 draws a random level instead
    // of opening 6.
    game.Open(5).LoadNextScene(true);
    game.harness.Step();
    loaded.insert(game.Active());
  }
  EXPECT_GE(*loaded.begin(), 1);
  EXPECT_LE(*loaded.rbegin(), SceneCount - 1);
  EXPECT_GT(loaded.size(), 3u);  // drawn, not fixed
}

// From the first scene to past the last level, as a player pressing Continue would.
TEST(SceneProgression, ContinueThroughTheWholeGameReportsEachLevelOnce) {
  Game game;
  ASSERT_TRUE(game.harness.Load(0));
  // The first scene waits before it loads, so this allows up to five frames instead of fixing the
  // number.
  ASSERT_TRUE(game.harness.StepUntil([&] { return game.Active() == 1; }, 5));
  std::vector<int> played;
  // Twelve rounds are nine levels in order and then three random ones. The finished total starts
  // from its default of 1, which makes 1 + 12 = 13 below.
  for (int i = 0; i < 12; ++i) {
    game.harness.Step();  // the bootstrap wires the new scene
    played.push_back(game.Active());
    game.harness.Find<SceneProgression>()->LoadNextScene(true);
    game.harness.Step();
  }
  for (int level = 1; level <= 9; ++level) EXPECT_EQ(played[static_cast<size_t>(level - 1)], level);
  EXPECT_EQ(game.Prefs().GetInt("CurrentScene"), SceneCount);
  EXPECT_EQ(game.Prefs().GetInt("TotalFinishedScenes"), 13);

  // Every completion: one interstitial request, then the completion, for the same level.
  const std::vector<PublisherEvent>& events = game.kit->Events();
  // Two events per round make 24, with entries 2i and 2i + 1 belonging to round i.
  ASSERT_EQ(events.size(), 2 * played.size());
  for (size_t i = 0; i < played.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[2 * i], (PublisherEvent{PublisherEventKind::Interstitial, played[i], std::nullopt, -1}));
    EXPECT_EQ(events[2 * i + 1], (PublisherEvent{PublisherEventKind::LevelComplete, played[i]}));
  }
}

TEST(SceneProgression, ReloadBuildsTheSameSceneAgainAndKeepsProgress) {
  Game game;
  // Differs from the open level 4, so a reload that followed the stored progress would show up as
  // the wrong scene.
  game.Prefs().SetInt("CurrentScene", 6);
  SceneProgression& progression = game.Open(4);
  // Marks the live scene. The active index stays 4 whether or not anything was reloaded; finding
  // the old name again proves the objects were built anew.
  game.harness.Find("Game")->name = "Changed";
  progression.ReloadScene();
  game.harness.Step();
  EXPECT_EQ(game.Active(), 4);
  EXPECT_NE(game.harness.Find("Game"), nullptr);  // rebuilt from its file
  EXPECT_EQ(game.Prefs().GetInt("CurrentScene"), 6);
  EXPECT_FALSE(game.Prefs().HasKey("TotalFinishedScenes"));
  EXPECT_TRUE(game.kit->Events().empty());
}

TEST(SceneProgression, ReloadOfASceneOpenedByPathOpensThatFileAgain) {
  Game game;
  ASSERT_TRUE(game.harness.Load("scenes/extra.json"));
  game.harness.Step();
  // A scene opened by path has no index in the build list, so the reload cannot go by number and
  // has to use the path.
  EXPECT_EQ(game.Active(), -1);
  game.harness.Find("Game")->name = "Changed";
  game.harness.Find<SceneProgression>()->ReloadScene();
  game.harness.Step();
  EXPECT_EQ(game.harness.ActiveScene().Name(), "Extra");
  EXPECT_NE(game.harness.Find("Game"), nullptr);
}

TEST(SceneProgression, WithoutLevelsNothingIsLoaded) {
  Game game;
  SceneProgression& progression = game.Open(3);
  // Shrinks the list once the level is open, leaving index 0, which is the first scene and not a
  // level. Both calls below must queue nothing and log one message each.
  game.harness.GetEngine().Scenes().SetBuildList({"scenes/first.json"});
  progression.LoadNextScene(true);
  progression.LoadNextSceneFromFirstScene();
  EXPECT_FALSE(game.harness.GetEngine().Scenes().HasPendingLoad());
  EXPECT_EQ(game.harness.Log().Count("the build list has no level to load"), 2u);
}

TEST(SceneProgression, WithoutAPreferenceStoreAnswersDefaultsAndSaysSo) {
  airlift::LogCapture log;
  airlift::Engine engine;
  airlift::Scene& scene = engine.Scenes().CreateScene("bare");
  auto& progression = scene.CreateObject("Game").AddComponent<SceneProgression>();
  // There is nowhere to keep the 3, so FarLoaded still answers 0. Three calls run into the missing
  // store, yet the message is logged once.
  progression.SetFarLoaded(3);
  EXPECT_EQ(progression.FarLoaded(), 0);
  EXPECT_EQ(progression.CurrentScene(), 1);
  EXPECT_EQ(log.Count("no preference store"), 1u);
}

}  // namespace
}  // namespace Template::Scripts::Levels
