// The level strip's buttons: number, stars, the scene they load and the carousel; the canvas
// fit that keeps the design on every screen.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/core/screen.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/flow/canvas_fit.h"
#include "game/flow/main_menu_level_changer.h"
#include "tests/game/flow/flow_fixture.h"

namespace flow_test {
namespace {

TEST(MainMenuLevelChanger, TheCarouselIsFullAtTheCentreAndNeverBelowSevenTenths) {
  struct Case {
    float x;
    float factor;
  };
  // The factor is the smaller of x and the centre divided by the larger, held at 0.7 or above.
  // With the centre at 540, x 480 gives 480 / 540 = 0.889 and x 648 gives 540 / 648 = 0.833, so
  // the two sides do not fall off alike. 270 gives 0.5 and is raised to 0.7, as is the negative x.
  for (const Case& c : {Case{540, 1.0f}, Case{270, 0.7f}, Case{648, 0.5f / 0.6f}, Case{0, 0.7f}, Case{-50, 0.7f},
                        Case{1080, 0.7f}, Case{480, 480.0f / 540.0f}}) {
    EXPECT_NEAR(MainMenuLevelChanger::CarouselFactor(c.x, 1080.0f), c.factor, 1e-5f) << "x " << c.x;
  }
}

class LevelButton : public ::testing::Test {
 protected:
  void SetUp() override {
    f.Enter(1);
    f.Screens()->ToggleLevelStrip();  // the buttons wake
  }
  // The data is handed over before the new button has had a frame, so its first step already sees
  // the level and stars. Tests that need the unfilled look must read it between Make and that
  // step.
  MainMenuLevelChanger& Make(int level, int stars) {
    MainMenuLevelChanger& button = *f.Screens()->CreateLevelOnStartMenu();
    button.ObtainLevelData(level, stars);
    return button;
  }
  std::vector<airlift::Image*> Stars(MainMenuLevelChanger& button) {
    return button.starsParent->GetComponentsInChildren<airlift::Image>();
  }
  // Eight levels, so that the button for level 7 has a scene to load.
  FlowFixture f{8};
};

TEST_F(LevelButton, ShowsItsLevelAndFillsItsStarsFromTheFirstFrameAndLoadsItsLevel) {
  MainMenuLevelChanger& button = Make(7, 2);
  EXPECT_EQ(button.levelIndex->text, "7");
  const airlift::Color empty = Stars(button)[0]->color;
  f.harness.Step();
  const auto stars = Stars(button);
  ASSERT_EQ(stars.size(), 3u);
  EXPECT_NE(stars[0]->color, empty);
  EXPECT_GT(stars[1]->color.r, 0.9f);
  EXPECT_LT(stars[1]->color.b, 0.4f) << "gold";
  EXPECT_EQ(stars[2]->color, empty) << "the third keeps its own look";
  button.Owner().GetComponent<airlift::Button>()->Click();
  // The scene change is checked after a step, not straight after the click.
  f.harness.Step();
  EXPECT_EQ(f.harness.GetEngine().Scenes().ActiveSceneIndex(), 7);
}

TEST_F(LevelButton, NoStarsChangeNothingAndMoreStarsThanImagesFillThemAll) {
  MainMenuLevelChanger& none = Make(2, 0);
  // Five stars for three images: filling must stop at the images there are.
  MainMenuLevelChanger& many = Make(3, 5);
  const airlift::Color empty = Stars(none)[0]->color;
  f.harness.Step(3);
  for (airlift::Image* star : Stars(none)) EXPECT_EQ(star->color, empty);
  for (airlift::Image* star : Stars(many)) EXPECT_NE(star->color, empty);
}

TEST(LevelStrip, TheCentredButtonIsFullSizeAndItsNeighboursShrinkAndFade) {
  FlowFixture f;
  for (int level = 1; level <= 3; ++level) f.Prefs().SetInt(GameController::LevelIsUnlockedKey(level), 1);
  // Level 1 gets full stars so that its button, off to the side, has filled ones whose fading can
  // be checked.
  f.Prefs().SetInt(GameController::LevelStarsKey(1), 3);
  f.Enter(2);
  f.Screens()->ToggleLevelStrip();
  f.harness.Step(3);
  auto Stars = [](MainMenuLevelChanger& button) {
    return button.starsParent->GetComponentsInChildren<airlift::Image>();
  };
  const auto& buttons = f.Screens()->MainPanelButtons();
  ASSERT_EQ(buttons.size(), 3u);
  auto* centre = buttons[1]->GetComponent<MainMenuLevelChanger>();
  auto* side = buttons[0]->GetComponent<MainMenuLevelChanger>();
  // A tolerance is used for the centre, where the factor depends on the exact position; the
  // neighbour is held at the lower limit and so can be compared with 0.7 itself.
  EXPECT_NEAR(buttons[1]->GetTransform().LocalScale().x, 1.0f, 0.02f);
  EXPECT_NEAR(centre->background->color.a, 1.0f, 0.02f);
  EXPECT_FLOAT_EQ(buttons[0]->GetTransform().LocalScale().x, 0.7f);
  EXPECT_FLOAT_EQ(side->background->color.a, 0.7f);
  EXPECT_FLOAT_EQ(Stars(*side)[0]->color.a, 0.7f) << "filled stars fade with their button";
  const airlift::Color cream = centre->background->color;
  EXPECT_GT(cream.r, 0.9f);
  EXPECT_LT(cream.b, 0.95f) << "the card keeps its own colour";
}

TEST(CanvasFit, APortraitDesignMatchesTheWidthOnTallScreensAndTheHeightOnWideOnes) {
  // 0 matches the width and 1 the height, chosen by comparing width / height with the design's
  // 0.5625. 540x960 is equal and gives 0, 1080x2400 is 0.45 and gives 0, and 1200x1600 is 0.75 and
  // gives 1: portrait, but still wider than the design. A height of zero falls back to the width.
  EXPECT_EQ(CanvasFit::MatchFor(540, 960, 1080, 1920), 0.0f);
  EXPECT_EQ(CanvasFit::MatchFor(1080, 2400, 1080, 1920), 0.0f);
  EXPECT_EQ(CanvasFit::MatchFor(960, 540, 1080, 1920), 1.0f);
  EXPECT_EQ(CanvasFit::MatchFor(1200, 1600, 1080, 1920), 1.0f);
  EXPECT_EQ(CanvasFit::MatchFor(100, 0, 1080, 1920), 0.0f);
}

TEST(CanvasFit, TheWholeDesignStaysOnScreenInALandscapeWindow) {
  FlowFixture f;
  // The size is set before Enter so that the canvas is fitted to the landscape window from its
  // first frame.
  f.harness.GetEngine().FindService<airlift::Screen>()->size = {960, 540};
  f.Enter(1);
  // The frames let the start panel settle before its rectangles are measured.
  f.harness.Step(40);
  for (const char* path : {"StartPanel/Play", "StartPanel/Levels", "StartPanel/Money", "LevelBadge",
                           "StartPanel/Settings/SettingsButton"}) {
    airlift::SceneObject* object = f.harness.Find(std::string("Bootstrap/Canvas/") + path);
    ASSERT_NE(object, nullptr) << path;
    const airlift::UiRect rect = object->GetComponent<airlift::RectTransform>()->ScreenRect();
    EXPECT_GE(rect.min.x, 0.0f) << path;
    EXPECT_GE(rect.min.y, 0.0f) << path;
    EXPECT_LE(rect.max.x, 960.0f) << path;
    EXPECT_LE(rect.max.y, 540.0f) << path;
  }
}

}  // namespace
}  // namespace flow_test
