/*
 * Checks the conversions between world space and screen space. Screen x and y are pixels with y
 * growing upwards, so the top edge is at the viewport's height, and z is the distance in front of
 * the camera. Perspective builds cameras from Euler angles, and RoundTripCases supplies a mixed
 * set of them to the round-trip and ray tests.
 */
#include "engine/render/camera_math.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

namespace airlift {
namespace {

RenderCamera Perspective(glm::vec3 position, glm::vec3 eulerDegrees, float fov) {
  RenderCamera camera;
  camera.position = position;
  // Z, then X, then Y, as transforms apply Euler angles.
  const glm::vec3 r = glm::radians(eulerDegrees);
  // A quaternion product applies its rightmost factor first, so z stands last here. Swapping
  // factors changes any camera turned about more than one axis.
  camera.rotation = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) *
                    glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                    glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  camera.fieldOfView = fov;
  return camera;
}

TEST(CameraMath, UnrotatedCameraLooksDownNegativeZWithXRightAndYUp) {
  const RenderCamera camera = Perspective({0, 0, 0}, {0, 0, 0}, 60);
  const glm::vec2 viewport(540, 960);
  const glm::vec3 ahead = WorldToScreen(camera, viewport, {0, 0, -5});
  // A point straight ahead lands in the middle of the viewport: 540 / 2 = 270 and 960 / 2 = 480.
  EXPECT_NEAR(ahead.x, 270.0f, 1e-3f);
  EXPECT_NEAR(ahead.y, 480.0f, 1e-3f);
  EXPECT_NEAR(ahead.z, 5.0f, 1e-5f);
  const glm::vec3 right = WorldToScreen(camera, viewport, {1, 0, -5});
  const glm::vec3 up = WorldToScreen(camera, viewport, {0, 1, -5});
  EXPECT_GT(right.x, ahead.x);
  EXPECT_NEAR(right.y, ahead.y, 1e-3f);
  EXPECT_GT(up.y, ahead.y);
  EXPECT_LT(WorldToScreen(camera, viewport, {0, 0, 5}).z, 0.0f);  // behind
}

TEST(CameraMath, FieldOfViewSpansTheViewportHeight) {
  // A point at height d * tan(fov / 2) lies on the top edge (pinhole projection).
  const RenderCamera camera = Perspective({0, 0, 0}, {0, 0, 0}, 40);
  // Any positive distance would do, as it cancels out in the projection. Here the point is 7 *
  // tan(20 degrees), about 2.55, above the axis, with 20 being half the field of view.
  const float d = 7.0f;
  const glm::vec3 top =
      WorldToScreen(camera, {540, 960}, {0, d * std::tan(glm::radians(20.0f)), -d});
  EXPECT_NEAR(top.y, 960.0f, 1e-2f);
}

struct RoundTripCase {
  const char* name;
  RenderCamera camera;
  glm::vec2 viewport;
};

std::vector<RoundTripCase> RoundTripCases() {
  RenderCamera ortho = Perspective({2, 3, 4}, {-30, 45, 0}, 60);
  ortho.orthographic = true;
  ortho.orthographicSize = 6.0f;
  RenderCamera fixedAspect = Perspective({-1, 2, 9}, {-8, 0, 0}, 40);
  // Differs on purpose from the 300 by 300 viewport below, whose own ratio is 1, so the camera's
  // aspect has to be used in both directions.
  fixedAspect.aspect = 1.5f;
  return {
      {"portrait", Perspective({0, 6, 18}, {-8, 0, 0}, 40), {540, 960}},
      {"rolled", Perspective({3, -2, 1}, {20, -70, 35}, 75), {1080, 1920}},
      {"landscape", Perspective({0, 0, 0}, {0, 180, 0}, 60), {1280, 720}},
      {"orthographic", ortho, {540, 960}},
      {"fixed aspect", fixedAspect, {300, 300}},
  };
}

TEST(CameraMath, WorldToScreenAndBackRoundTrips) {
  const glm::vec3 screens[] = {{10, 20, 1}, {270, 480, 5}, {539, 959, 50}, {100, 800, 0.5f}};
  for (const RoundTripCase& c : RoundTripCases()) {
    SCOPED_TRACE(c.name);
    for (glm::vec3 screen : screens) {
      // The points are given for a 540 by 960 viewport and scaled to the one under test: in 1280
      // by 720, (270, 480) becomes (640, 360). The depth stays as it is.
      screen = glm::vec3(glm::vec2(screen) / glm::vec2(540, 960) * c.viewport, screen.z);
      const glm::vec3 world = ScreenToWorld(c.camera, c.viewport, screen);
      const glm::vec3 back = WorldToScreen(c.camera, c.viewport, world);
      // The tolerance grows with the viewport as the points do: at a width of 1280 it is about
      // 0.0047 pixels.
      EXPECT_NEAR(back.x, screen.x, 2e-3f * c.viewport.x / 540.0f);
      EXPECT_NEAR(back.y, screen.y, 2e-3f * c.viewport.y / 960.0f);
      // Relative for depths above 1, so 50 may be off by 0.005, and absolute below that.
      EXPECT_NEAR(back.z, screen.z, 1e-4f * std::max(1.0f, screen.z));
    }
  }
}

TEST(CameraMath, ScreenRayPassesThroughTheWorldPointSeenThere) {
  for (const RoundTripCase& c : RoundTripCases()) {
    SCOPED_TRACE(c.name);
    // A point given in the camera's own space, 6 units ahead along negative z and a little right
    // and down, so it is in front of the camera in every case.
    const glm::vec3 world =
        c.camera.position + glm::mat3_cast(c.camera.rotation) * glm::vec3(0.7f, -0.4f, -6.0f);
    const glm::vec3 screen = WorldToScreen(c.camera, c.viewport, world);
    // The depth is dropped, so the ray can only be expected to pass through the point, not to end
    // there.
    const Ray ray = ScreenPointToRay(c.camera, c.viewport, glm::vec2(screen));
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
    // Distance from the point to the ray's line.
    const glm::vec3 toPoint = world - ray.origin;
    // Removes the part of the offset that runs along the ray. This holds only for a direction of
    // length 1, which is checked above.
    const glm::vec3 offLine = toPoint - ray.direction * glm::dot(toPoint, ray.direction);
    EXPECT_LT(glm::length(offLine), 1e-3f);
    // The distance to the line would also be zero for a point behind the origin, so the sign is
    // checked separately.
    EXPECT_GT(glm::dot(toPoint, ray.direction), 0.0f);
  }
}

TEST(CameraMath, ViewMatrixMapsTheCameraToTheOrigin) {
  const RenderCamera camera = Perspective({3, -2, 1}, {20, -70, 35}, 75);
  const glm::mat4 view = CameraView(camera);
  const glm::vec4 origin = view * glm::vec4(camera.position, 1.0f);
  EXPECT_NEAR(glm::length(glm::vec3(origin)), 0.0f, 1e-5f);
  const glm::vec3 forward = glm::mat3_cast(camera.rotation) * glm::vec3(0, 0, -1);
  const glm::vec4 ahead = view * glm::vec4(camera.position + forward * 2.0f, 1.0f);
  // View space keeps negative z as forward, so 2 units ahead is -2 here, while WorldToScreen
  // reports depth ahead as positive.
  EXPECT_NEAR(ahead.z, -2.0f, 1e-5f);
}

}  // namespace
}  // namespace airlift
