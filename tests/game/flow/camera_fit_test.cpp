// The camera fit's sums: the field of view that keeps the designed width on a taller phone, and
// the framing that fills part of the screen with a set of points, checked by projecting the
// points through the renderer's own camera maths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/render/camera_math.h"
#include "game/flow/camera_fit.h"

namespace {

// The view's width, as the tangent of its half angle, is what a narrower screen keeps.
TEST(CameraFit, ATallerScreenWidensTheFieldOfViewToKeepTheDesignedWidth) {
  constexpr float kDesign = 9.0f / 16.0f;
  const float designWidth = std::tan(glm::radians(40.0f) * 0.5f) * kDesign;
  struct Case {
    float aspect;
    float fieldOfView;  // 0: worked out from the designed width
  };
  for (const Case& c : {Case{9.0f / 16.0f, 40.0f}, Case{9.0f / 19.5f, 0.0f}, Case{9.0f / 21.0f, 0.0f},
                        Case{3.0f / 4.0f, 40.0f}, Case{16.0f / 9.0f, 40.0f}, Case{0.0f, 40.0f}}) {
    SCOPED_TRACE(c.aspect);
    const float fov = CameraFit::FieldOfViewFor(40.0f, kDesign, c.aspect);
    if (c.fieldOfView > 0.0f) {
      EXPECT_FLOAT_EQ(fov, c.fieldOfView);
    } else {
      EXPECT_GT(fov, 40.0f);
      EXPECT_NEAR(std::tan(glm::radians(fov) * 0.5f) * c.aspect, designWidth, 1e-5f);
    }
  }
}

struct FramingCase {
  std::string what;
  CameraFit::Lens lens;
  std::vector<glm::vec3> points;
  // All at one depth from the camera: then the share of the room below them is the lens's
  // `place` on screen too (at different depths the nearer side grows faster, off it).
  bool oneDepth = false;
};

// Normalised device coordinates of `world` seen from `position` through `lens`.
glm::vec2 Seen(const CameraFit::Lens& lens, const glm::vec3& position, const glm::vec3& world) {
  airlift::RenderCamera camera;
  camera.position = position;
  camera.rotation = lens.rotation;
  camera.fieldOfView = lens.fieldOfView;
  const glm::vec2 viewport(1000.0f * lens.aspect, 1000.0f);
  return glm::vec2(airlift::WorldToScreen(camera, viewport, world)) / viewport * 2.0f - 1.0f;
}

// Every point inside the area; along one axis the points reach both of its edges, so the camera
// can come no closer, and along the other they sit where the lens asks, exactly so when they are
// all at one depth.
TEST(CameraFit, TheFramingFillsTheAreaAlongItsTighterAxisAndCentresTheOther) {
  CameraFit::Lens portrait;  // 40 degrees on 9:16, the whole screen
  CameraFit::Lens underBar = portrait;
  underBar.areaMin = {-0.9f, -0.85f};
  underBar.areaMax = {0.9f, 0.7f};
  CameraFit::Lens turned = underBar;
  turned.rotation = glm::quat(glm::radians(glm::vec3(-12.0f, 20.0f, 0.0f)));
  CameraFit::Lens sitsLow = underBar;
  sitsLow.place = {0.5f, 0.25f};
  CameraFit::Lens onTheFloor = underBar;
  onTheFloor.place = {0.5f, 0.0f};
  CameraFit::Lens landscape = underBar;
  landscape.aspect = 16.0f / 9.0f;
  const std::vector<glm::vec3> flatSet{{-8, 1, 0}, {7, 3, 0}, {0, 9, 0}, {-2, 4, 0}};
  const std::vector<glm::vec3> wideSet{{-8, 1, 0}, {7, 3, -1}, {0, 9, 0}, {-2, 4, 1.5f}};
  const std::vector<glm::vec3> tallSet{{-1, 0, 0}, {1, 12, 0}, {0, 6, -2}};
  // A near point and a far one: the near one grows faster as the camera comes in.
  const std::vector<glm::vec3> deepSet{{-4, 2, 3}, {4, 2, -6}, {0, 5, 0}};
  const FramingCase cases[] = {
      {"a flat set, the whole screen", portrait, flatSet, true},
      {"a flat set under a top bar", underBar, flatSet, true},
      {"a flat set a quarter of the room above the bottom", sitsLow, flatSet, true},
      {"a flat set on the area's bottom", onTheFloor, flatSet, true},
      {"a wide set under a top bar", underBar, wideSet},
      {"a tall set under a top bar", underBar, tallSet},
      {"points at different depths", underBar, deepSet},
      {"a turned camera", turned, wideSet},
      {"a landscape screen", landscape, tallSet},
      {"a single point", underBar, {{3, 4, 5}}, true},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.what);
    CameraFit::Framing framing(c.lens);
    EXPECT_TRUE(framing.Empty());
    for (const glm::vec3& p : c.points) framing.Add(p);
    ASSERT_FALSE(framing.Empty());
    const glm::vec3 at = framing.Position();
    glm::vec2 low(1e9f), high(-1e9f);
    for (const glm::vec3& p : c.points) {
      const glm::vec2 seen = Seen(c.lens, at, p);
      EXPECT_GE(seen.x, c.lens.areaMin.x - 1e-4f);
      EXPECT_LE(seen.x, c.lens.areaMax.x + 1e-4f);
      EXPECT_GE(seen.y, c.lens.areaMin.y - 1e-4f);
      EXPECT_LE(seen.y, c.lens.areaMax.y + 1e-4f);
      low = glm::min(low, seen);
      high = glm::max(high, seen);
      const glm::vec3 inCamera = glm::conjugate(c.lens.rotation) * (p - at);
      EXPECT_LE(inCamera.z, -c.lens.nearest + 1e-4f) << "in front of the camera";
    }
    if (c.points.size() == 1) {
      EXPECT_NEAR(low.x, (c.lens.areaMin.x + c.lens.areaMax.x) * 0.5f, 1e-4f);
      EXPECT_NEAR(low.y, (c.lens.areaMin.y + c.lens.areaMax.y) * 0.5f, 1e-4f);
      continue;
    }
    int tight = -1;
    for (int axis = 0; axis < 2; ++axis) {
      if (std::abs(low[axis] - c.lens.areaMin[axis]) < 1e-3f && std::abs(high[axis] - c.lens.areaMax[axis]) < 1e-3f) {
        tight = axis;
      }
    }
    ASSERT_NE(tight, -1) << "no axis filled: x " << low.x << ".." << high.x << ", y " << low.y << ".." << high.y;
    const int other = 1 - tight;
    const float below = low[other] - c.lens.areaMin[other], above = c.lens.areaMax[other] - high[other];
    EXPECT_GT(below + above, 0.01f) << "room to spare along the other axis";
    if (c.oneDepth) {
      EXPECT_NEAR(below, c.lens.place[other] * (below + above), 1e-3f) << "not where it was asked to sit";
    }
  }
}

// The framing depends on the points alone, not on how many there are or the order they come in;
// points that are not finite are left out.
TEST(CameraFit, TheFramingOfABoxIsThatOfItsCorners) {
  CameraFit::Lens lens;
  lens.areaMin = {-0.9f, -0.8f};
  lens.areaMax = {0.9f, 0.75f};
  CameraFit::Framing corners(lens), filled(lens);
  for (int corner = 0; corner < 8; ++corner) {
    corners.Add(glm::vec3((corner & 1) ? 3 : -2, (corner & 2) ? 8 : 1, (corner & 4) ? 1 : -1));
  }
  for (int i = 10; i >= 0; --i) {
    for (int j = 0; j <= 10; ++j) {
      filled.Add(glm::vec3(-2 + 0.5f * i, 1 + 0.7f * j, (i + j) % 2 ? 1.0f : -1.0f));
    }
  }
  filled.Add(glm::vec3(3, 8, 1));
  filled.Add(glm::vec3(-2, 1, 1));
  filled.Add(glm::vec3(3, 1, 1));
  filled.Add(glm::vec3(-2, 8, 1));
  // A figure blown up counts for nothing.
  filled.Add(glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0));
  filled.Add(glm::vec3(0, std::numeric_limits<float>::infinity(), 0));
  const glm::vec3 a = corners.Position(), b = filled.Position();
  EXPECT_NEAR(glm::length(a - b), 0.0f, 1e-4f) << a.x << " " << a.y << " " << a.z << " / " << b.x << " " << b.y << " "
                                               << b.z;
}

}  // namespace
