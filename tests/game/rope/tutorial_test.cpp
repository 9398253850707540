// The tutorial's hand draws its stroke from the handle on screen, wherever the camera is: on the
// first level the stroke may begin while the camera still eases in from the start panel.
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "game/flow/camera_fit.h"
#include "game/rope/draw_trajectory.h"
#include "game/rope/tutorial.h"
#include "tests/game/rope/rope_level_fixture.h"

namespace rope_test {
namespace {

TEST(Tutorial, TheStrokeStartsAtTheHandleWhileTheCameraEasesIn) {
  RopeLevel level("scenes/level_01.json");
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  const CameraFit* fit = level.Harness().Find<CameraFit>();
  Tutorial* tutorial = level.Harness().Find<Tutorial>();
  ASSERT_NE(fit, nullptr);
  ASSERT_NE(tutorial, nullptr);
  ASSERT_TRUE(fit->IsEasing());
  tutorial->EnableSimulation();
  ASSERT_TRUE(tutorial->Simulating());
  const airlift::Ref<airlift::SceneObject> arrow = level.Drawer()._arrow;
  ASSERT_TRUE(arrow);
  glm::vec2 before = level.HandleOnScreen();
  float moved = 0.0f;
  int frames = 0;
  for (; fit->IsEasing() && tutorial->Simulating(); ++frames) {
    level.Step();
    const glm::vec2 handle = level.HandleOnScreen();
    // The stroke is drawn before the frame's tweens move the camera: a frame's motion behind.
    const float lag = glm::length(handle - before);
    EXPECT_LE(glm::length(glm::vec2(arrow->GetTransform().Position()) - handle), lag + 1.0f) << "frame " << frames;
    moved += lag;
    before = handle;
  }
  EXPECT_GT(frames, 10);
  EXPECT_GT(moved, 50.0f) << "the handle moved on screen while the stroke played";
}

}  // namespace
}  // namespace rope_test
