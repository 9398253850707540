#include "game/rope/draw_trajectory.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform.h"
#include "tests/game/rope/rope_level_fixture.h"

using rope_test::RopeLevel;

TEST(DrawTrajectory, LightsPartsByTheShareOfTheLimitAndGrowsEachPartAndTheHead) {
  RopeLevel level(rope_test::HeliLevel);
  DrawTrajectory& drawer = level.Drawer();
  ASSERT_EQ(drawer._arrowPartsCount, 10);
  const glm::vec3 at(200.0f, 500.0f, 0.0f);
  const glm::vec3 direction(-90.0f, 0.0f, 0.0f);

  drawer.DrawArrow(at, direction, 0.35f, 1.0f);
  EXPECT_EQ(drawer.LitParts(), 3);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(drawer.Parts()[static_cast<size_t>(i)]->Owner().ActiveSelf(), i < 3) << i;
  EXPECT_NEAR(drawer.Parts()[2]->Size().x / drawer.Parts()[0]->Size().x, 1.25f, 1e-4f);
  EXPECT_NEAR(drawer.Head()->Size().x, drawer.InitialHeadSize().x * 1.3f, 1e-3f);
  EXPECT_TRUE(drawer.Head()->Owner().ActiveSelf());

  // Past the limit (the tutorial's stroke): every part, the head after the last
  // one and, with eleven tenths of the limit, 2.1 times its first size.
  drawer.DisableAllParts();
  drawer.DrawArrow(at, direction, 1.4f, 1.2f);
  EXPECT_EQ(drawer.LitParts(), 10);
  const airlift::RectTransform* last = drawer.Parts().back().Get();
  EXPECT_GT(drawer.Head()->anchoredPosition.x, last->anchoredPosition.x);
  EXPECT_NEAR(drawer.Head()->Size().x, drawer.InitialHeadSize().x * 2.1f, 1e-3f);

  // Nothing: no part, the head back to its first size where it was.
  const glm::vec2 headAt = drawer.Head()->anchoredPosition;
  drawer.DrawArrow(at, direction, 0.0f, 1.0f);
  EXPECT_EQ(drawer.LitParts(), 0);
  EXPECT_NEAR(drawer.Head()->Size().x, drawer.InitialHeadSize().x, 1e-3f);
  EXPECT_EQ(drawer.Head()->anchoredPosition, headAt);

  // Odd input lights nothing and breaks nothing.
  drawer.DrawArrow(at, direction, 1.0f, 0.0f);
  EXPECT_EQ(drawer.LitParts(), 0);
  drawer.DrawArrow(at, glm::vec3(0.0f), std::numeric_limits<float>::quiet_NaN(), 1.0f);
  EXPECT_EQ(drawer.LitParts(), 0);
}
