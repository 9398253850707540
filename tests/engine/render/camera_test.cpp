/*
 * Checks how the main camera is chosen and how a camera converts between world and screen points,
 * with no window or GL context. Each test builds an Engine and a scene of its own, poses a camera
 * through its transform and compares the results with geometry worked out by hand. Screen points
 * carry the pixel position in x and y, counted from the bottom left, and the depth along the view
 * axis in z. The pixel size comes from the engine's Screen service when there is one and otherwise
 * from a default, so a test that needs a particular size sets the service first.
 */
#include "engine/render/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/drawable.h"

namespace airlift {
namespace {

// Starts from a camera that meets all three conditions and then breaks one at a time, so a failing
// case names the condition that was ignored.
TEST(Camera, MainIsTheFirstActiveEnabledCameraTaggedMainCamera) {
  struct Case {
    const char* name;
    bool tagged, active, enabled;
    bool isMain;
  };
  const Case cases[] = {
      {"tagged", true, true, true, true},
      {"untagged", false, true, true, false},
      {"tagged but inactive", true, false, true, false},
      {"tagged but disabled", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, so a camera from an earlier case cannot be found instead.
    Engine engine;
    Scene& scene = engine.Scenes().CreateScene("cameras");
    SceneObject& object = scene.CreateObject("Camera");
    if (c.tagged) object.tag = "MainCamera";
    Camera& camera = object.AddComponent<Camera>();
    camera.SetEnabled(c.enabled);
    object.SetActive(c.active);
    EXPECT_EQ(Camera::Main(scene), c.isMain ? &camera : nullptr);
  }
}

// Both cameras qualify, so only the order decides. Eye is a child of the first root and comes
// before the second root, which means children are searched before the next root; a search of the
// roots alone would return Later's camera.
TEST(Camera, MainIsFoundBelowAnUntaggedRootInSceneOrder) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("cameras");
  SceneObject& rig = scene.CreateObject("Rig");
  SceneObject& first = scene.CreateObject("Eye", &rig);
  first.tag = "MainCamera";
  Camera& expected = first.AddComponent<Camera>();
  SceneObject& second = scene.CreateObject("Later");
  second.tag = "MainCamera";
  second.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(scene), &expected);
}

struct ScreenCase {
  const char* name;
  glm::ivec2 screen;
  bool orthographic;
  glm::vec3 position;
  glm::vec3 euler;
};

TEST(Camera, ScreenToWorldInvertsWorldToScreenAtTheScreenSize) {
  const ScreenCase cases[] = {
      {"portrait", {540, 960}, false, {0, 5, 15}, {-10, 0, 0}},
      {"landscape, turned", {1920, 1080}, false, {3, 2, 4}, {5, 40, 0}},
      {"orthographic", {800, 600}, true, {0, 0, 10}, {0, 0, 15}},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    // SetService hands back the stored service, so its size can be set in the same statement.
    engine.SetService(std::make_unique<Screen>()).size = c.screen;
    Scene& scene = engine.Scenes().CreateScene("screen");
    SceneObject& object = scene.CreateObject("Camera");
    object.GetTransform().SetLocalPosition(c.position);
    object.GetTransform().SetLocalEulerAngles(c.euler);
    Camera& camera = object.AddComponent<Camera>();
    camera.orthographic = c.orthographic;
    EXPECT_EQ(camera.PixelSize(), glm::vec2(c.screen));

    const glm::vec3 world(1.0f, 2.0f, -3.0f);
    // The depth in z is what makes the way back unique: x and y alone fit every point along a line
    // of sight.
    const glm::vec3 screen = camera.WorldToScreenPoint(world);
    const glm::vec3 back = camera.ScreenToWorldPoint(screen);
    EXPECT_NEAR(glm::distance(back, world), 0.0f, 1e-3f);
    // The ray through the point's screen position passes through the point.
    const Ray ray = camera.ScreenPointToRay(glm::vec2(screen));
    const glm::vec3 toWorld = world - ray.origin;
    // The cross product vanishes when the point lies on the ray's line, in front or behind. The
    // dot product below then rules out behind.
    EXPECT_NEAR(glm::length(glm::cross(toWorld, ray.direction)), 0.0f, 1e-3f);
    EXPECT_GT(glm::dot(toWorld, ray.direction), 0.0f);
  }
}

TEST(Camera, UnrotatedCameraMapsScreenRightAndUpToWorldRightAndUp) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("axes");
  SceneObject& object = scene.CreateObject("Camera");
  object.GetTransform().SetLocalPosition({0, 0, 10});
  Camera& camera = object.AddComponent<Camera>();
  // The middle of the default 540 by 960 screen, 10 m deep. From z = 10 looking along -z, that is
  // the world origin.
  const glm::vec3 centre = camera.ScreenToWorldPoint({270, 480, 10});
  EXPECT_NEAR(glm::distance(centre, glm::vec3(0.0f)), 0.0f, 1e-4f);
  const glm::vec3 right = camera.ScreenToWorldPoint({370, 480, 10}) - centre;
  const glm::vec3 up = camera.ScreenToWorldPoint({270, 580, 10}) - centre;
  EXPECT_GT(right.x, 0.0f);
  EXPECT_NEAR(right.y, 0.0f, 1e-5f);
  EXPECT_GT(up.y, 0.0f);
  EXPECT_NEAR(up.x, 0.0f, 1e-5f);
  // Without a Screen service, the default portrait size.
  EXPECT_EQ(camera.PixelSize(), glm::vec2(540, 960));
  // The top edge of a 60 degree view is 30 degrees above the axis: 10 m away, tan(30) * 10 up.
  const glm::vec3 top = camera.WorldToScreenPoint({0, 10.0f * std::tan(glm::radians(30.0f)), 0});
  EXPECT_NEAR(top.x, 270.0f, 1e-3f);
  EXPECT_NEAR(top.y, 960.0f, 1e-2f);
  // Depth is measured along the view axis and not as straight-line distance, which would be 10 /
  // cos(30), about 11.5.
  EXPECT_NEAR(top.z, 10.0f, 1e-5f);
  // Turned a quarter to the left (about +y) it looks along -x.
  object.GetTransform().SetLocalEulerAngles({0, 90, 0});
  // From the camera at (0, 0, 10) this point is 5 m along -x, so it lands in the centre of the
  // screen at depth 5.
  const glm::vec3 ahead = camera.WorldToScreenPoint({-5, 0, 10});
  EXPECT_NEAR(ahead.x, 270.0f, 1e-3f);
  EXPECT_NEAR(ahead.y, 480.0f, 1e-3f);
  EXPECT_NEAR(ahead.z, 5.0f, 1e-5f);
}

}  // namespace
}  // namespace airlift
