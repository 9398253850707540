// The level's start and play: progress keys, configuration entries, analytics on Play, shooting,
// the bots and ropes the controller keeps, and how a helicopter level is decided.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/text_label.h"
#include "framework/levels/scene_progression.h"
#include "game/flow/main_menu_level_changer.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/signal_recorder.h"

namespace flow_test {
namespace {

using airlift::PublisherEvent;
using airlift::PublisherEventKind;

TEST(GameControllerStart, FirstLaunchHasNoMoneyUnlocksLevelOneAndShowsOneButton) {
  FlowFixture f;
  f.Enter(1);
  EXPECT_EQ(f.Prefs().GetInt("LevelIsUnlocked1", 0), 1);
  EXPECT_FALSE(f.Prefs().HasKey("LevelIsUnlocked2"));
  EXPECT_EQ(f.Screens()->_mainPanelMoney->text, "0");
  EXPECT_EQ(f.Screens()->_levelCounter->text, "1");
  EXPECT_EQ(f.Screens()->_winPanelLevelCounter->text, "LEVEL 1");
  ASSERT_EQ(f.Screens()->MainPanelButtons().size(), 1u);
  EXPECT_EQ(f.Controller()->CurrentLevelID(), 1);
  EXPECT_TRUE(f.Screens()->startPanel->ActiveSelf());
  EXPECT_FALSE(f.Controller()->ReturnIfCanShoot());
  EXPECT_EQ(f.harness.GetEngine().GetTime().TargetFrameRate(), 60);
  EXPECT_FALSE(f.harness.Log().Contains("error")) ;
}

}  // namespace
}  // namespace flow_test
