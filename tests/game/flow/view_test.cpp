// The screens: labels, the money counter, the strip's size and scroll, the black overlay's
// fade and the panels' booleans.
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/assets/instantiate.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"
#include "framework/settings/ui_helper.h"
#include "tests/game/flow/flow_fixture.h"

namespace flow_test {
namespace {

// Every value SmoothMoneyUpdate hands on, from a routine run on the level's controller.
std::vector<int32_t> CountedValues(FlowFixture& f, int32_t from, int32_t to) {
  // The callback appends through a reference to this local, so the count must be over within the
  // 120 frames stepped here; one that ran longer would go on writing to a vector that is gone. The
  // longest count in these tests hands on 85 values.
  std::vector<int32_t> values;
  f.Controller()->StartRoutine(View::SmoothMoneyUpdate(from, to, [&values](int32_t v) { values.push_back(v); }));
  f.harness.Step(120);
  return values;
}

TEST(ViewCounters, TheMoneyCounterCountsInAtMostAHundredStepsAndEndsOnTheTarget) {
  FlowFixture f;
  f.Enter(1);
  const std::vector<int32_t> to250 = CountedValues(f, 0, 250);
  // 250 over a hundred steps is 2.5, rounded up to 3. After 83 steps the count is 249, still
  // short, so an 84th step gives 252, and the exact target follows as value 85.
  ASSERT_EQ(to250.size(), 85u);
  EXPECT_EQ(to250[0], 3);
  EXPECT_EQ(to250[83], 252) << "the last step may pass the target";
  EXPECT_EQ(to250[84], 250);
  // Here the step is 1: fifty steps reach 50 exactly, and the target is still handed on once more,
  // which makes 51 values with 50 twice at the end.
  const std::vector<int32_t> to50 = CountedValues(f, 0, 50);
  ASSERT_EQ(to50.size(), 51u);
  EXPECT_EQ(to50[0], 1);
  EXPECT_EQ(to50[49], 50);
  EXPECT_EQ(to50[50], 50);
  // With nothing to count there are no steps, yet the target arrives once, so a label is still
  // written.
  EXPECT_EQ(CountedValues(f, 0, 0), std::vector<int32_t>{0});
}

TEST(ViewCounters, LabelsShowPlainNumbersWithTheirWords) {
  FlowFixture f;
  f.Enter(1);
  View& view = *f.Screens();
  // The win panel's labels add a dollar sign or a word, while the main panel's money and the
  // current level are bare digits. A negative amount keeps its minus sign.
  view.UpdateWinPanelMoneyCounter(0);
  EXPECT_EQ(view._winMoneyEarned->text, "$0");
  view.UpdateWinPanelLevelCounter(12);
  EXPECT_EQ(view._winPanelLevelCounter->text, "LEVEL 12");
  view.UpdateMainPanelMoneyCounter(-5);
  EXPECT_EQ(view._mainPanelMoney->text, "-5");
  view.UpdateCurrentLevel(40);
  EXPECT_EQ(view._levelCounter->text, "40");
}

// Three buttons, spacing 20, level 2: the strip grows by 3 * 510 + 2 * 20 = 1570 and moves by
// 785 - 530 - 225 = 30.
TEST(ViewStrip, TheStripGrowsByItsContentAndScrollsToTheCurrentLevel) {
  FlowFixture f;
  f.Enter(1);
  View& view = *f.Screens();
  auto* rect = view._levelChangersContainer->GetComponent<airlift::RectTransform>();
  view._levelChangersContainer->GetComponent<airlift::HorizontalLayoutGroup>()->spacing = 20.0f;
  view.CreateLevelOnStartMenu();
  view.CreateLevelOnStartMenu();
  // Entering level 1 has already made one button, so the two calls above bring the strip to three.
  ASSERT_EQ(view.MainPanelButtons().size(), 3u);
  // Size and position are read before the call because the strip is checked for how far it
  // changes, whatever values the scene gave it. Only x may change in either.
  const glm::vec2 size = rect->sizeDelta;
  const glm::vec2 position = rect->anchoredPosition;
  view.ShowCurrentLevelButton(2);
  EXPECT_FLOAT_EQ(rect->sizeDelta.x, size.x + 1570.0f);
  EXPECT_FLOAT_EQ(rect->sizeDelta.y, size.y);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.x, position.x + 30.0f);
  EXPECT_FLOAT_EQ(rect->anchoredPosition.y, position.y);
}

TEST(ViewStrip, TheStripStartsHiddenAndTheLevelsButtonTogglesIt) {
  FlowFixture f;
  f.Enter(1);
  // What gets toggled is the container's parent, not the container that holds the level buttons.
  airlift::SceneObject& strip = *f.Screens()->_levelChangersContainer->Parent();
  EXPECT_FALSE(strip.ActiveSelf());
  f.Click(airlift::Ref<airlift::Button>(f.harness.Find("Bootstrap/Canvas/StartPanel/Levels")->GetComponent<airlift::Button>()));
  EXPECT_TRUE(strip.ActiveSelf());
  // The first toggle went through the button's click; this one calls the method directly and has
  // to flip the same flag back.
  f.Screens()->ToggleLevelStrip();
  EXPECT_FALSE(strip.ActiveSelf());
}

// The scene fades in over 0.4 s of real time, also with the game paused.
TEST(ViewOverlay, TheBlackOverlayFadesOutInRealTimeAndNeverCatchesThePointer) {
  for (const float timeScale : {1.0f, 0.0f}) {
    FlowFixture f;
    // The time scale is set before the level is entered, so the whole fade runs under it. At scale
    // 0 a fade driven by game time would stay black.
    f.harness.GetEngine().GetTime().SetTimeScale(timeScale);
    f.Enter(1);
    airlift::Image& black = *f.Screens()->blackPanel;
    EXPECT_FALSE(black.raycastTarget);
    std::vector<float> alphas;
    // Thirty frames are 0.5 s, enough to outlast the 0.4 s fade. Alpha is read before each step,
    // so index 12 is the value after 12 frames, or 0.2 s.
    for (int i = 0; i < 30; ++i) {
      alphas.push_back(black.color.a);
      f.harness.Step();
    }
    EXPECT_GT(alphas.front(), 0.9f) << "time scale " << timeScale;
    // Ascending order read backwards means that alpha never rises from one frame to the next.
    EXPECT_TRUE(std::is_sorted(alphas.rbegin(), alphas.rend()));
    EXPECT_GT(alphas[12], 0.05f) << "still fading at 0.2 s";
    EXPECT_FLOAT_EQ(alphas.back(), 0.0f);
    EXPECT_FLOAT_EQ(black.color.r, 0.0f);
  }
}

TEST(ViewPanels, PlaySwapsTheStartPanelsBooleanForTheGameplayOneAndFadesItIn) {
  FlowFixture f;
  f.Enter(1);
  f.harness.Step(30);
  auto* animator = f.harness.Find("Bootstrap/Canvas")->GetComponent<airlift::Animator>();
  EXPECT_TRUE(animator->GetBool("Main"));
  EXPECT_TRUE(animator->IsInState("Main"));
  f.Screens()->playButton->Click();
  f.harness.Step();
  EXPECT_FALSE(animator->GetBool("Main"));
  EXPECT_TRUE(animator->GetBool("Gameplay"));
  auto* group = f.Screens()->gameplayPanel->GetComponent<airlift::CanvasGroup>();
  std::vector<float> alphas;
  // An early value under 0.3 and a rising order show a gradual fade, not a jump to full alpha. The
  // start panel is checked only after these frames, when it must be inactive.
  for (int i = 0; i < 20; ++i) {
    alphas.push_back(group->alpha);
    f.harness.Step();
  }
  EXPECT_LT(alphas[1], 0.3f);
  EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
  EXPECT_FLOAT_EQ(alphas.back(), 1.0f);
  EXPECT_FALSE(f.Screens()->startPanel->ActiveSelf());
  EXPECT_TRUE(animator->IsInState("Gameplay"));
}

// Through the pointer, as a player taps: the faded overlay lets the tap reach Play, and during
// play the middle of the screen is free for aiming.
TEST(ViewPanels, ATapReachesPlayAndDuringPlayTheMiddleOfTheScreenIsNotUi) {
  FlowFixture f;
  f.Enter(1);
  // Half a second lets the 0.4 s overlay fade finish before the tap.
  f.harness.Step(30);
  auto* play = f.Screens()->playButton->Owner().GetComponent<airlift::RectTransform>();
  f.harness.Tap(play->ScreenRect().Center());
  f.harness.StepSeconds(0.2);
  EXPECT_TRUE(f.Controller()->ReturnIfCanShoot());
  f.harness.MoveTo({270, 480});
  EXPECT_FALSE(Template::Scripts::Utils::UiHelper::IsOnUi(f.harness.ActiveScene()));
  f.harness.MoveTo({270, 940});  // the level badge only shows the level
  EXPECT_FALSE(Template::Scripts::Utils::UiHelper::IsOnUi(f.harness.ActiveScene()));
  auto* restart = f.Screens()->gameplayRestartButton->Owner().GetComponent<airlift::RectTransform>();
  f.harness.MoveTo(restart->ScreenRect().Center());
  // The restart button is the counter-check: without one spot that does count as UI, the two
  // negative results above would also pass with a test that always said no.
  EXPECT_TRUE(Template::Scripts::Utils::UiHelper::IsOnUi(f.harness.ActiveScene()));
}

}  // namespace
}  // namespace flow_test
