/*
 * Checks the tube mesh that AppendRopeTube builds around a line of points. The vertices are
 * expected ring by ring along the curve, with two cap tips at the end, and the tests index them on
 * that basis. They cover radius and extent on a straight rope, centring and steady frames on a
 * bent one, and input too short or with repeated points.
 */
#include "engine/render/rope_tube.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace airlift {
namespace {

TEST(RopeTube, StraightRopeIsACylinderOfTheRadius) {
  const std::vector<glm::vec3> points = {{0, 0, 0}, {0, -1, 0}, {0, -2, 0}, {0, -3, 0}};
  MeshData mesh;
  const RopeTubeShape shape;
  AppendRopeTube(points, 0.05f, glm::vec4(1, 0, 0, 1), shape, mesh);
  // One vertex more than there are sides, because the seam's vertex is repeated to close the ring.
  const size_t ringVertices = static_cast<size_t>(shape.sides + 1);
  // Neighbouring segments share a ring. With 4 samples per segment, four points would give 3 * 4 +
  // 1 = 13 rings.
  const size_t rings = (points.size() - 1) * static_cast<size_t>(shape.samplesPerSegment) + 1;
  ASSERT_EQ(mesh.vertices.size(), rings * ringVertices + 2);  // plus two cap tips
  for (size_t i = 0; i < rings * ringVertices; ++i) {
    const MeshVertex& v = mesh.vertices[i];
    // The rope runs along y, so the distance from its axis is the length in x and z alone.
    EXPECT_NEAR(std::hypot(v.position.x, v.position.z), 0.05f, 1e-5f);
    EXPECT_NEAR(v.normal.y, 0.0f, 1e-5f);
    EXPECT_GE(v.position.y, -3.0f - 1e-5f);
    EXPECT_LE(v.position.y, 1e-5f);
  }
  for (uint32_t index : mesh.indices) ASSERT_LT(index, mesh.vertices.size());
}

TEST(RopeTube, BentRopePassesThroughItsPointsWithoutTwistingFrames) {
  // Points on a quarter circle of radius 2 (Catmull-Rom interpolates its points).
  std::vector<glm::vec3> points;
  for (int i = 0; i <= 8; ++i) {
    const float a = glm::half_pi<float>() * static_cast<float>(i) / 8.0f;
    points.push_back({2.0f * std::cos(a), 2.0f * std::sin(a), 0.3f * static_cast<float>(i)});
  }
  MeshData mesh;
  const RopeTubeShape shape;
  const float radius = 0.1f;
  AppendRopeTube(points, radius, glm::vec4(1), shape, mesh);
  const size_t ringVertices = static_cast<size_t>(shape.sides + 1);
  const size_t rings = (points.size() - 1) * static_cast<size_t>(shape.samplesPerSegment) + 1;
  auto ringCentre = [&](size_t r) {
    glm::vec3 c(0.0f);
    // Stops before the repeated seam vertex, which would pull the average towards the seam.
    for (int j = 0; j < shape.sides; ++j)
      c += mesh.vertices[r * ringVertices + static_cast<size_t>(j)].position;
    return c / static_cast<float>(shape.sides);
  };
  for (size_t p = 0; p < points.size(); ++p) {
    // Every samplesPerSegment-th ring sits on an input point.
    const glm::vec3 c = ringCentre(p * static_cast<size_t>(shape.samplesPerSegment));
    EXPECT_LT(glm::length(c - points[p]), 1e-4f) << "point " << p;
  }
  for (size_t r = 1; r < rings; ++r) {
    const glm::vec3 previous = mesh.vertices[(r - 1) * ringVertices].normal;
    const glm::vec3 current = mesh.vertices[r * ringVertices].normal;
    EXPECT_NEAR(glm::length(current), 1.0f, 1e-4f);
    // A frame carried along the curve turns only as much as the curve bends.
    EXPECT_GT(glm::dot(previous, current), 0.95f) << "ring " << r;
  }
}

TEST(RopeTube, DegenerateInputDrawsNothingOrStaysFinite) {
  MeshData mesh;
  const std::vector<glm::vec3> one = {{1, 2, 3}};
  AppendRopeTube(one, 0.1f, glm::vec4(1), {}, mesh);
  EXPECT_TRUE(mesh.vertices.empty());
  // The repeated point makes a segment of zero length, whose direction cannot be normalised
  // without producing NaN.
  const std::vector<glm::vec3> same = {{1, 2, 3}, {1, 2, 3}, {1, 2, 4}};
  AppendRopeTube(same, 0.1f, glm::vec4(1), {}, mesh);
  ASSERT_FALSE(mesh.vertices.empty());
  for (const MeshVertex& v : mesh.vertices) {
    EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                std::isfinite(v.position.z));
    EXPECT_TRUE(std::isfinite(v.normal.x));
  }
}

}  // namespace
}  // namespace airlift
