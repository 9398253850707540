// The level's start and play: progress keys, configuration entries, analytics on Play, shooting,
// the bots and ropes the controller keeps, and how a helicopter level is decided.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/haptics.h"
#include "engine/rope/rope_collider.h"
#include "engine/ui/text_label.h"
#include "framework/levels/scene_progression.h"
#include "game/flow/main_menu_level_changer.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/signal_recorder.h"

namespace flow_test {
namespace {

using airlift::PublisherEvent;
using airlift::PublisherEventKind;
using airlift::testing::SignalRecorder;

// Entering a level is what unlocks it: nothing is stored beforehand, so the 1 read back with a
// fallback of 0 must have been written while level 1 started.
TEST(GameControllerStart, FirstLaunchHasNoMoneyUnlocksLevelOneAndShowsOneButton) {
  FlowFixture f;
  f.Enter(1);
  EXPECT_EQ(f.Prefs().GetInt("LevelIsUnlocked1", 0), 1);
  // HasKey is stricter than reading a value here: a stored 0 for level 2 would fail as well.
  EXPECT_FALSE(f.Prefs().HasKey("LevelIsUnlocked2"));
  EXPECT_EQ(f.Screens()->_mainPanelMoney->text, "0");
  EXPECT_EQ(f.Screens()->_levelCounter->text, "1");
  EXPECT_EQ(f.Screens()->_winPanelLevelCounter->text, "LEVEL 1");
  ASSERT_EQ(f.Screens()->MainPanelButtons().size(), 1u);
  EXPECT_EQ(f.Controller()->CurrentLevelID(), 1);
  EXPECT_TRUE(f.Screens()->startPanel->ActiveSelf());
  EXPECT_FALSE(f.Controller()->ReturnIfCanShoot());
  EXPECT_EQ(f.harness.GetEngine().GetTime().TargetFrameRate(), 60);
  EXPECT_EQ(f.harness.Log().Count("GameController"), 0u) << "no complaint about the level's set-up";
}

TEST(GameControllerStart, ALevelOpenedFromItsFileIsTheLevelTheBuildListGivesIt) {
  FlowFixture f;
  // A level's number is its scene's zero-based place in the build list. The two scenes in front
  // take 0 and 1, so the level scene becomes level 2, although it is opened by path and not by
  // number.
  f.harness.GetEngine().Scenes().SetBuildList({"scenes/demo.json", "scenes/sandbox.json", kLevelScene});
  ASSERT_TRUE(f.harness.Load(std::string(kLevelScene)));
  f.harness.Step();
  EXPECT_EQ(f.Controller()->CurrentLevelID(), 2);
  EXPECT_EQ(f.Prefs().GetInt("LevelIsUnlocked2", 0), 1);
  EXPECT_EQ(f.Screens()->_levelCounter->text, "2");
}

TEST(GameControllerStart, TheStripHoldsEveryUnlockedLevelWithItsBestStars) {
  FlowFixture f(4);
  // Progress is written before Enter because the strip and the money label are filled as the level
  // starts. Level 2 is left out on purpose: entering it must unlock it in time to get its own
  // button.
  f.Prefs().SetInt("LevelIsUnlocked1", 1);
  f.Prefs().SetInt("LevelIsUnlocked3", 1);
  f.Prefs().SetInt("Level1", 2);
  f.Prefs().SetInt("Money", 320);
  f.Enter(2);
  const auto& buttons = f.Screens()->MainPanelButtons();
  ASSERT_EQ(buttons.size(), 3u) << "levels 1, 2 (entered now) and 3; 4 is locked";
  EXPECT_EQ(buttons[0]->GetComponent<MainMenuLevelChanger>()->levelIndex->text, "1");
  EXPECT_EQ(buttons[0]->GetComponent<MainMenuLevelChanger>()->numberOfStars, 2);
  // The strip is indexed by unlocked level, not by level number: index 2 is level 3 only because
  // levels 1 and 2 come before it.
  EXPECT_EQ(buttons[2]->GetComponent<MainMenuLevelChanger>()->levelIndex->text, "3");
  EXPECT_EQ(f.Screens()->_mainPanelMoney->text, "320");
}

// Level n plays entry n of the forty in the game's tuning; levels past the last entry play the
// last one and keep their stars under their own number.
TEST(GameControllerStart, EachLevelPlaysItsOwnEntryAndLevelsPastTheListPlayTheLast) {
  struct Case {
    int level;
    int entryId;
  };
  // 40 is the last level with an entry of its own. 41 and 42 lie past the list and must both get
  // entry 40, which is why the fixture is given 42 levels.
  for (const Case& c : {Case{1, 1}, Case{3, 3}, Case{40, 40}, Case{41, 40}, Case{42, 40}}) {
    FlowFixture f(42);
    f.Enter(c.level);
    ASSERT_NE(f.Controller()->ReturnLevelConfig(), nullptr) << "level " << c.level;
    EXPECT_EQ(f.Controller()->ReturnLevelConfig()->ID, c.entryId) << "level " << c.level;
    EXPECT_EQ(f.Controller()->CurrentLevelID(), c.level);
    f.Play();
    f.Finish(true);
    f.harness.Step();
    // The fallback of -1 separates a missing key from a stored zero.
    EXPECT_EQ(f.Prefs().GetInt("Level" + std::to_string(c.level), -1), 3) << "level " << c.level;
    // Stars must go under the level's number and not the entry's. Level 41 plays entry 40, so a
    // controller that saved by entry ID would write "Level40", and this check would catch it.
    if (c.level > 1) {
      EXPECT_FALSE(f.Prefs().HasKey("Level" + std::to_string(c.level - 1)));
    }
  }
}

// Two ways of having no level entry are covered: no config object at all, and a config whose list
// is empty. Each has its own message, but the level must then behave the same in both.
TEST(GameControllerStart, AMissingConfigIsNamedInTheLogAndTheLevelStillRuns) {
  for (const bool emptyList : {false, true}) {
    FlowFixture f;
    // The scene is loaded without a step, so the config can be swapped before the controller's
    // first frame reads it. Enter would be too late for that.
    ASSERT_TRUE(f.harness.Load(1));
    GameController* controller = f.Controller();
    if (emptyList) {
      controller->_gameConfig = std::make_shared<GameConfig>();
      // The path is set by hand because the expected message quotes it to say which file is empty.
      controller->_gameConfig->assetPath = "config/empty.json";
    } else {
      controller->_gameConfig = nullptr;
    }
    f.harness.Step();
    const std::string expected = emptyList ? "'config/empty.json' has no LevelConfigs" : "no GameConfig";
    EXPECT_TRUE(f.harness.Log().Contains(expected)) << expected;
    EXPECT_TRUE(f.harness.Log().Contains("scenes/flow_demo.json")) << "the message names the scene";
    EXPECT_TRUE(f.Screens()->startPanel->ActiveSelf());
    EXPECT_EQ(f.Screens()->MainPanelButtons().size(), 1u);
    EXPECT_EQ(controller->ReturnConfig().MassPerPoint, 0.1f) << "readers get a default config";
    f.Play();
    EXPECT_TRUE(controller->ReturnIfCanShoot());
    f.Finish(true);
    // Just past the six seconds after which the end panel opens, so a win without a level entry
    // still has to reach its panel.
    f.harness.StepSeconds(6.2);
    EXPECT_EQ(f.Prefs().GetInt("Money", 0), 0) << "no revenue without a level config";
    EXPECT_TRUE(f.Screens()->winPanel->ActiveSelf());
  }
}

TEST(GameControllerPlay, PlayFiresOnPlayLevelATenthOfASecondLaterAndAllowsShooting) {
  FlowFixture f;
  // The button is clicked directly, not through Play(), so that the test can look at the moments
  // on both sides of the delay: 0.05 s is before the tenth of a second, and 0.05 + 0.07 = 0.12 s
  // is after it.
  f.Enter(1);
  SignalRecorder<Signals::OnPlayLevel> played;
  f.Screens()->playButton->Click();
  f.harness.StepSeconds(0.05);
  EXPECT_EQ(played.Count(), 0u);
  EXPECT_FALSE(f.Controller()->ReturnIfCanShoot());
  f.harness.StepSeconds(0.07);
  EXPECT_EQ(played.Count(), 1u);
  EXPECT_TRUE(f.Controller()->ReturnIfCanShoot());
  EXPECT_FALSE(f.Screens()->startPanel->ActiveSelf());
  EXPECT_TRUE(f.Screens()->gameplayPanel->ActiveSelf());
}

// A start is reported once per new furthest level; every other Play is a restart.
TEST(GameControllerPlay, PlayReportsAStartOncePerNewFurthestLevelAndARestartOtherwise) {
  FlowFixture f(5);
  // FarLoaded 2 lies behind CurrentScene 3, so the first Play of level 3 counts as a start and
  // raises FarLoaded to 3. From then on the two are equal, and playing 3 again, 4 or 2 gives
  // restarts and leaves FarLoaded at 3.
  f.Prefs().SetInt("CurrentScene", 3);
  f.Prefs().SetInt("FarLoaded", 2);
  f.Enter(3);
  f.Play();
  f.Screens()->playButton->Click();  // a second tap while the panel goes changes nothing
  f.harness.Step();
  EXPECT_EQ(f.Prefs().GetInt("FarLoaded", 0), 3);
  f.Enter(3);  // restart
  f.Play();
  f.Enter(4);  // beyond CurrentScene, reached from the strip
  f.Play();
  f.Enter(2);  // an earlier level
  f.Play();
  const std::vector<PublisherEvent> expected{{PublisherEventKind::LevelStarted, 3},
                                             {PublisherEventKind::LevelRestart, 3},
                                             {PublisherEventKind::LevelRestart, 4},
                                             {PublisherEventKind::LevelRestart, 2}};
  // The whole list is compared in order, so an extra event from the second tap would fail here
  // too.
  EXPECT_EQ(f.Events(), expected);
  EXPECT_EQ(f.Prefs().GetInt("FarLoaded", 0), 3);
}

TEST(GameControllerPlay, TheButtonsLoadTheRightScenes) {
  FlowFixture f(5);
  f.Enter(2);
  f.Click(f.Screens()->gameplayRestartButton);
  EXPECT_EQ(f.harness.GetEngine().Scenes().ActiveSceneIndex(), 2);
  f.Enter(2);
  f.Click(f.Screens()->continueButton);
  EXPECT_EQ(f.harness.GetEngine().Scenes().ActiveSceneIndex(), 3) << "the next level";
  EXPECT_EQ(f.Prefs().GetInt("CurrentScene", 0), 3);
  f.Enter(3);
  // The strip is opened first, since its buttons wake only when it is shown.
  f.Screens()->ToggleLevelStrip();
  f.Click(airlift::Ref<airlift::Button>(f.Screens()->MainPanelButtons()[0]->GetComponent<airlift::Button>()));
  EXPECT_EQ(f.harness.GetEngine().Scenes().ActiveSceneIndex(), 2) << "the strip's first button: level 1 was never entered";
}

TEST(GameControllerBots, AHelicopterLevelIsDecidedExactlyOnceWhenItsLastBotIsRecorded) {
  FlowFixture f;
  f.Enter(1, 2, /*heliLevel=*/true);
  f.Play();
  SignalRecorder<Signals::OnFinishGame> finished;
  // The haptics count runs on over time, so the test takes a baseline and expects exactly one more
  // pulse for the decision.
  const auto pulses = f.harness.GetEngine().FindService<airlift::Haptics>()->LightImpactCount();
  GameController& controller = *f.Controller();
  controller.AddBotToList(f.BotAt(0));
  EXPECT_TRUE(f.BotAt(0).IsAttached());
  EXPECT_FALSE(controller.CheckIfAttachedAllBots());
  controller.AddBotToList(f.BotAt(0));  // recorded again: still one bot
  EXPECT_FALSE(controller.AreAttachedAllBots());
  EXPECT_FALSE(controller.CheckIfAttachedAllBots());
  controller.AddBotToList(f.BotAt(1));
  // The check returns true once, on the call that finds the last bot recorded. Callers can
  // therefore treat true as "decided just now", while AreAttachedAllBots merely reports the state.
  EXPECT_TRUE(controller.CheckIfAttachedAllBots());
  EXPECT_FALSE(controller.CheckIfAttachedAllBots()) << "decided already";
  ASSERT_EQ(finished.Count(), 1u);
  EXPECT_TRUE(finished.received[0].Finished);
  EXPECT_EQ(finished.received[0].stars, 3) << "the star rule rates the win";
  EXPECT_FALSE(finished.received[0].heli);
  EXPECT_EQ(f.harness.GetEngine().FindService<airlift::Haptics>()->LightImpactCount(), pulses + 1);
  EXPECT_FALSE(controller.ReturnIfCanShoot());
}

TEST(GameControllerBots, ABotFirstLevelIsNotDecidedByRecordingBots) {
  FlowFixture f;
  f.Enter(1, 1, /*heliLevel=*/false);
  SignalRecorder<Signals::OnFinishGame> finished;
  f.Controller()->AddBotToList(f.BotAt(0));
  // With its only bot recorded, the plain query says yes, yet the deciding check says no and no
  // signal goes out: outside a helicopter level, a full list does not end the level.
  EXPECT_TRUE(f.Controller()->AreAttachedAllBots());
  EXPECT_FALSE(f.Controller()->CheckIfAttachedAllBots());
  EXPECT_EQ(finished.Count(), 0u);
}

TEST(GameControllerBots, TheStarRuleFollowsThresholdsOrTheBotsLeftBehind) {
  struct Case {
    std::vector<int32_t> thresholds;
    int bots;
    int attached;
    int stars;
  };
  // With thresholds, each one reached earns a star: two bots saved reach 1 and 2 of {1, 2, 3},
  // giving two stars. With all thresholds zero, each bot left behind costs a star from three: 3 of
  // 5 leaves two behind and gives one star, and 2 of 5 leaves three behind and gives none.
  const Case cases[] = {
      {{1, 2, 3}, 3, 2, 2}, {{1, 2, 3}, 3, 0, 0}, {{0, 0, 0}, 5, 3, 1}, {{0, 0, 0}, 5, 4, 2},
      {{0, 0, 0}, 5, 5, 3}, {{0, 0, 0}, 5, 2, 0}, {{2, 0, 0}, 3, 3, 3},
  };
  for (const Case& c : cases) {
    FlowFixture f;
    ASSERT_TRUE(f.harness.Load(1));
    auto config = std::make_shared<GameConfig>();
    auto level = std::make_shared<LevelConfig>();
    level->BotsToSave = c.thresholds;
    // A list of one entry is enough, because level 1 plays the first.
    config->LevelConfigs = {level};
    f.Controller()->_gameConfig = config;
    // Bots and config must exist before the first step, when the controller starts; hence Load and
    // not Enter.
    for (int i = 0; i < c.bots; ++i) f.harness.ActiveScene().CreateObject("Bot").AddComponent<Bot>();
    f.harness.Step();
    auto bots = f.harness.FindAll<Bot>();
    for (int i = 0; i < c.attached; ++i) f.Controller()->AddBotToList(*bots[static_cast<size_t>(i)]);
    EXPECT_EQ(f.Controller()->ReturnNumberOfStars(), c.stars)
        << c.bots << " bots, " << c.attached << " attached, thresholds " << c.thresholds[0];
  }
}

TEST(GameControllerBots, TheHelicopterIsFoundAndRopesAndCollidersAreKeptAsTheRopeHandlerAsks) {
  FlowFixture f;
  ASSERT_TRUE(f.harness.Load(1));
  Helicopter& heli = f.harness.ActiveScene().CreateObject("Helicopter").AddComponent<Helicopter>();
  f.harness.Step();
  GameController& controller = *f.Controller();
  // Compares addresses: the controller has to hold the scene's own helicopter, created before its
  // first step.
  EXPECT_EQ(controller.ReturnHeli(), &heli);

  airlift::RopeActor& rope = f.AddRope(3.0f, "Rope A");
  rope.Owner().AddComponent<Rope>();
  controller.AddRopeToList(rope);
  // Adding the same rope twice must keep one record, or the rope would be counted twice.
  controller.AddRopeToList(rope);
  EXPECT_EQ(controller.ReturnNumberOfRopes(), 1);
  controller.RemoveRopeScript(rope);
  // The script is looked up only after a step, which gives the removal a frame to take effect. The
  // second RemoveRopeScript call then runs on a rope without one.
  f.harness.Step();
  EXPECT_EQ(rope.Owner().GetComponent<Rope>(), nullptr);
  controller.RemoveRopeScript(rope);  // nothing left to remove

  airlift::SceneObject& bot = f.harness.ActiveScene().CreateObject("Bot");
  auto& collider = bot.AddComponent<airlift::RopeCollider>();
  // The object carries only a collider at this point; its Bot is added further down. Making it
  // untouchable therefore depends on the collider alone and shows in its phase.
  controller.MakeBotUntouchable(bot);
  EXPECT_EQ(collider.phase, 1);
  Bot& plain = bot.AddComponent<Bot>();
  controller.MarkObjAsAttached(plain);
  EXPECT_TRUE(plain.IsAttached());
}

}  // namespace
}  // namespace flow_test
