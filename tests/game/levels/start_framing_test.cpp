// The first look at every level: in portrait, at the start panel, on a phone of the design's
// shape and on a taller one, the camera shows every bot and the helicopter whole, and none of
// them sits under the top bar, the title or the buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "tests/game/levels/level_figures.h"
#include "tests/support/build_list.h"
#include "tests/support/scene_harness.h"

namespace {

using airlift::SceneObject;
using airlift::UiRect;
using airlift::testing::SceneHarness;
using level_test::Describe;

// Pixels kept between a figure and the screen's edge or a panel element.
constexpr float kMargin = 2.0f;

bool Overlap(const UiRect& a, const UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

UiRect RectOf(SceneHarness& game, const std::string& path) {
  return level_test::CanvasRect(game, "StartPanel/" + path);
}

// Each level of the build list, found by its place in it, on the design's 9:16 and on a tall
// phone's 9:19.5.
class LevelStart : public ::testing::TestWithParam<std::tuple<int, glm::ivec2>> {};

TEST_P(LevelStart, EveryBotAndTheHelicopterAreWholeOnScreenAndClearOfTheStartPanel) {
  const auto [index, size] = GetParam();
  SceneHarness game;
  game.GetEngine().FindService<airlift::Screen>()->size = size;
  ASSERT_TRUE(game.Load(index));
  game.Step(10);
  const airlift::Camera* camera = airlift::Camera::Main(game.ActiveScene());
  ASSERT_NE(camera, nullptr);
  const glm::vec2 screen = camera->PixelSize();
  ASSERT_LT(screen.x, screen.y) << "portrait";

  const std::vector<SceneObject*> figures = level_test::Figures(game.ActiveScene());
  ASSERT_GE(figures.size(), 2u) << "a bot and the helicopter";

  // The start panel waits for the player: the bots settle in their rigs and the helicopter
  // hovers meanwhile, so look over its first two seconds.
  for (int step = 0; step < 4; ++step) {
    game.Step(30);
    // Everything above the title's tagline belongs to the top bar and the title; the buttons
    // stand over the lower set. Read as drawn now: the panel pops its buttons in.
    float top = screen.y;
    for (const char* path : {"Money", "Title", "Title/Text", "Title/Tagline", "Title/TaglineShadow",
                             "Settings/SettingsButton"}) {
      top = std::min(top, RectOf(game, path).min.y);
    }
    if (SceneObject* badge = game.Find("Bootstrap/Canvas/LevelBadge")) {
      top = std::min(top, badge->GetComponent<airlift::RectTransform>()->ScreenRect().min.y);
    }
    ASSERT_LT(top, screen.y * 0.85f) << "the title sits in the top band";
    const std::array<std::pair<const char*, UiRect>, 2> buttons{
        {{"Play", RectOf(game, "Play")}, {"Levels", RectOf(game, "Levels")}}};
    for (const SceneObject* figure : figures) {
      const UiRect box = level_test::ScreenBox(*camera, *figure);
      const std::string what = figure->name + " at " + Describe(box) + " after " +
                               std::to_string(10 + 30 * (step + 1)) + " frames";
      ASSERT_LE(box.min.x, box.max.x) << figure->name << " draws nothing";
      EXPECT_TRUE(box.min.x >= kMargin && box.max.x <= screen.x - kMargin && box.min.y >= kMargin)
          << what << ": cut by the screen's edge";
      EXPECT_LE(box.max.y, top - kMargin) << what << ": under the top bar or the title (from y " << top << ")";
      for (const auto& [name, rect] : buttons) {
        UiRect wide = rect;
        wide.min -= kMargin;
        wide.max += kMargin;
        EXPECT_FALSE(Overlap(box, wide)) << what << ": behind " << name << " at " << Describe(rect);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BuildList, LevelStart,
                         ::testing::Combine(::testing::Range(1, static_cast<int>(
                                                                    airlift::testing::BuildListScenes().size())),
                                            ::testing::Values(glm::ivec2(540, 960), glm::ivec2(540, 1170))),
                         [](const ::testing::TestParamInfo<std::tuple<int, glm::ivec2>>& info) {
                           const glm::ivec2 size = std::get<1>(info.param);
                           return "Level" + std::to_string(std::get<0>(info.param)) + "_" +
                                  std::to_string(size.x) + "x" + std::to_string(size.y);
                         });

}  // namespace
