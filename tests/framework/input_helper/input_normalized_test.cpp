/*
 * Checks that InputNormalized turns a pointer position in pixels into fractions of the screen
 * size, without clamping. Normalize is tested on plain numbers, GetMousePos on an engine from
 * which it takes the pointer and the screen size.
 */
#include "framework/input_helper/input_normalized.h"

#include <gtest/gtest.h>

#include "engine/render/drawable.h"
#include "tests/support/scene_harness.h"

namespace Template::Scripts::InputHelper {
namespace {

// Each axis is divided separately: {135, 720} on 540x960 gives 135/540 = 0.25 and 720/960 = 0.75.
// A size of zero or less yields 0 on that axis and leaves the other alone.
TEST(InputNormalized, DividesByTheScreenSize) {
  struct Case {
    glm::vec2 pointer;
    glm::ivec2 screen;
    glm::vec2 expected;
  };
  const Case cases[] = {
      {{0, 0}, {540, 960}, {0, 0}},
      {{540, 960}, {540, 960}, {1, 1}},
      {{135, 720}, {540, 960}, {0.25f, 0.75f}},
      {{-54, 1056}, {540, 960}, {-0.1f, 1.1f}},  // off screen: outside 0..1
      {{100, 100}, {0, 960}, {0, 100.0f / 960.0f}},  // no width: no infinity
      {{100, 100}, {540, -1}, {100.0f / 540.0f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pointer.x << "," << c.pointer.y);
    const glm::vec2 got = InputNormalized::Normalize(c.pointer, c.screen);
    EXPECT_FLOAT_EQ(got.x, c.expected.x);
    EXPECT_FLOAT_EQ(got.y, c.expected.y);
  }
}

TEST(InputNormalized, ReadsTheEnginesPointerAndScreen) {
  airlift::testing::SceneHarness harness;
  harness.NewScene();
  harness.Press({270, 240});
  glm::vec2 got = InputNormalized::GetMousePos(harness.GetEngine());
  // No platform loop reports a size headless: the default portrait 540x960.
  EXPECT_FLOAT_EQ(got.x, 0.5f);
  EXPECT_FLOAT_EQ(got.y, 0.25f);
  // The pointer has not moved, so 270/1080 = 0.25 and 240/1920 = 0.125 show that the size is read
  // again on the next call.
  harness.GetEngine().SetService(std::make_unique<airlift::Screen>()).size = {1080, 1920};
  got = InputNormalized::GetMousePos(harness.GetEngine());
  EXPECT_FLOAT_EQ(got.x, 0.25f);
  EXPECT_FLOAT_EQ(got.y, 0.125f);
}

TEST(InputNormalized, WithoutInputThePointerIsAtTheOrigin) {
  airlift::Engine engine;
  EXPECT_EQ(InputNormalized::GetMousePos(engine), glm::vec2(0.0f));
}

}  // namespace
}  // namespace Template::Scripts::InputHelper
