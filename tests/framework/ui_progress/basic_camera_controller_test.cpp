#include <string>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "framework/ui_progress/basic_camera_controller.h"
#include "tests/support/scene_harness.h"

namespace Template::Scripts::Utils {
namespace {

constexpr glm::vec3 kStart{1.0f, 5.0f, 2.0f};
constexpr float kSpeed = 3.0f;
constexpr int kDragFrames = 10;
// Each frame of a moving drag pans kSpeed * 1/60 s, whatever the drag's length.
constexpr float kPan = kSpeed * kDragFrames / 60.0f;
constexpr float kTolerance = 1e-5f;

class FreeCamera : public ::testing::Test {
 protected:
  void Make(glm::vec3 eulerDegrees) {
    airlift::SceneObject& object = harness.NewScene().CreateObject("camera");
    object.GetTransform().SetLocalPosition(kStart);
    object.GetTransform().SetLocalEulerAngles(eulerDegrees);
    object.AddComponent<BasicCameraController>().Speed = kSpeed;
    transform = &object.GetTransform();
    harness.Step();  // Start
  }
  // Press at the centre, drag by `offset` pixels over kDragFrames frames, release.
  glm::vec3 Drag(glm::vec2 offset) {
    const glm::vec2 centre{270, 480};
    harness.Press(centre);
    harness.Drag(centre + offset, kDragFrames);
    harness.Release();
    return transform->Position() - kStart;
  }

  airlift::testing::SceneHarness harness;
  airlift::Transform* transform = nullptr;
};

struct PanCase {
  const char* name;
  glm::vec3 euler;
  glm::vec2 drag;  // pixels
  glm::vec3 moved;
};

class FreeCameraPan : public FreeCamera, public ::testing::WithParamInterface<PanCase> {};

TEST_P(FreeCameraPan, MovesAtConstantSpeedAgainstTheDrag) {
  Make(GetParam().euler);
  const glm::vec3 moved = Drag(GetParam().drag);
  EXPECT_NEAR(moved.x, GetParam().moved.x, kTolerance);
  EXPECT_EQ(moved.y, 0.0f) << "the height never changes";
  EXPECT_NEAR(moved.z, GetParam().moved.z, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, FreeCameraPan,
    ::testing::Values(
        PanCase{"RightMovesToMinusX", {0, 0, 0}, {100, 0}, {-kPan, 0, 0}},
        PanCase{"LengthDoesNotMatter", {0, 0, 0}, {-400, 0}, {kPan, 0, 0}},
        // The up axis is straight up: nothing is left once the height is removed.
        PanCase{"UpOnAnUprightCameraMovesNothing", {0, 0, 0}, {0, 200}, {0, 0, 0}},
        // Looking straight down with the up axis along +z.
        PanCase{"UpFromAboveMovesToMinusZ", {-90, 180, 0}, {0, 200}, {0, 0, -kPan}},
        PanCase{"RightFromAboveMovesToPlusX", {-90, 180, 0}, {100, 0}, {kPan, 0, 0}},
        // Tilted down by 30 degrees: the up axis leans toward -z, so an upward drag backs off.
        PanCase{"UpOnATiltedCameraMovesToPlusZ", {-30, 0, 0}, {0, 200}, {0, 0, kPan}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FreeCamera, ADiagonalDragOnATurnedCameraKeepsTheHeightAndTheSpeed) {
  Make({-30, 45, 0});
  const glm::vec3 moved = Drag({120, 80});
  EXPECT_EQ(moved.y, 0.0f);
  EXPECT_NEAR(glm::length(moved), kPan, kTolerance);
}

TEST_F(FreeCamera, AHeldPointerThatDoesNotMoveMovesNothing) {
  Make({0, 0, 0});
  harness.Press({100, 100});
  harness.Step(30);
  harness.Release();
  EXPECT_EQ(transform->Position(), kStart);
  // Pointer moves without a press pan nothing either.
  harness.GetRuntime().Script().MoveTo({400, 700});
  harness.Step();
  EXPECT_EQ(transform->Position(), kStart);
}

}  // namespace
}  // namespace Template::Scripts::Utils
