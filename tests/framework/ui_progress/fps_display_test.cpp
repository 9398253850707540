#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "framework/ui_progress/fps_display.h"
#include "tests/support/scene_harness.h"

namespace Template::Scripts::Utils {
namespace {

struct LayoutCase {
  glm::ivec2 screen;
  int fontSize;
};

class FpsLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(FpsLayout, AStripAlongTheTopTwoPercentOfTheHeightHigh) {
  const auto [screen, fontSize] = GetParam();
  const FPSDisplay::LabelLayout layout = FPSDisplay::LayoutFor(screen);
  EXPECT_EQ(layout.fontSize, fontSize);
  EXPECT_EQ(layout.size, glm::vec2(static_cast<float>(screen.x), static_cast<float>(fontSize)));
  EXPECT_EQ(layout.bottomLeft, glm::vec2(0.0f, static_cast<float>(screen.y - fontSize)));
}

INSTANTIATE_TEST_SUITE_P(Screens, FpsLayout,
                         ::testing::Values(LayoutCase{{1080, 1920}, 38}, LayoutCase{{540, 960}, 19},
                                           // rounded toward zero
                                           LayoutCase{{320, 49}, 0}, LayoutCase{{320, 99}, 1}));

TEST(FpsText, MillisecondsWithOneDecimalAndWholeFramesPerSecond) {
  EXPECT_EQ(FPSDisplay::Text(1.0f / 60.0f), "16.7 ms (60 fps)");
  EXPECT_EQ(FPSDisplay::Text(0.1f), "100.0 ms (10 fps)");
  EXPECT_EQ(FPSDisplay::Text(1.0f / 144.0f), "6.9 ms (144 fps)");
}

// The readout is an exponential moving average from 0: after n frames of step h it is
// h * (1 - 0.9^n) (the partial sum of 0.1 * h * 0.9^k), whatever the time scale.
TEST(FpsAverage, SettlesOnTheUnscaledFrameTime) {
  airlift::testing::SceneHarness harness;
  harness.GetEngine().GetTime().SetTimeScale(0.25f);
  auto& display = harness.NewScene().CreateObject("fps").AddComponent<FPSDisplay>();
  // Start and the first Update run in the next frame.
  const double h = 1.0 / 60.0;
  for (int n = 1; n <= 10; ++n) {
    harness.Step();
    EXPECT_NEAR(display.deltaTime, h * (1.0 - std::pow(0.9, n)), 1e-6) << "frame " << n;
  }
  harness.Step(200);
  EXPECT_NEAR(display.deltaTime, h, 1e-6);
  EXPECT_EQ(FPSDisplay::Text(display.deltaTime), "16.7 ms (60 fps)");
}

}  // namespace
}  // namespace Template::Scripts::Utils
