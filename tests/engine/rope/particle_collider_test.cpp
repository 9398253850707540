/*
 * Checks the signed distance and surface normal a collider reports for a query point, and the
 * bounds it reports for a turned box. Each table row pairs a collider centred on (1, 2, 3) with a
 * world-space point and the expected result, and one parameterised body compares them.
 */
#include "engine/rope/particle_collider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace airlift {
namespace {

struct SurfaceCase {
  const char* name;
  ParticleCollider collider;
  glm::vec3 point;
  // Negative when the point is inside the shape.
  float distance;
  glm::vec3 normal;
};

ParticleCollider Box(glm::vec3 half, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  ParticleCollider c;
  c.shape = ParticleColliderShape::Box;
  c.center = glm::vec3(1, 2, 3);
  c.halfExtents = half;
  c.rotation = rotation;
  return c;
}

// halfHeight reaches from the centre to where a cap begins, so a capsule's tip lies at halfHeight
// + radius; spheres pass 0.
ParticleCollider Round(ParticleColliderShape shape, float radius, float halfHeight) {
  ParticleCollider c;
  c.shape = shape;
  c.center = glm::vec3(1, 2, 3);
  c.radius = radius;
  c.halfHeight = halfHeight;
  return c;
}

const float kSqrtHalf = std::sqrt(0.5f);

class ParticleColliderTest : public ::testing::TestWithParam<SurfaceCase> {};

TEST_P(ParticleColliderTest, SignedDistanceAndNormal) {
  const SurfaceCase& c = GetParam();
  const ParticleCollider::Surface s = c.collider.SignedDistance(c.point);
  EXPECT_NEAR(s.distance, c.distance, 1e-5f);
  // Comparing whole vectors also catches a flipped normal, which would differ by length 2.
  EXPECT_NEAR(glm::length(s.normal - c.normal), 0.0f, 1e-5f);
}

// BoxInsideNearestFace sits 0.3, 0.05 and 1 from its nearest x, y and z faces, so y wins with
// -0.05. BoxRotated swaps the x and y half extents, giving 1 - 0.1 = 0.9.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ParticleColliderTest,
    ::testing::Values(
        SurfaceCase{"BoxAboveFace", Box({0.5f, 0.1f, 1}), {1, 2.6f, 3}, 0.5f, {0, 1, 0}},
        SurfaceCase{"BoxInsideNearestFace", Box({0.5f, 0.1f, 1}), {1.2f, 2.05f, 3}, -0.05f, {0, 1, 0}},
        SurfaceCase{"BoxNearEdge", Box({0.5f, 0.5f, 0.5f}), {2.5f, 3.5f, 3}, std::sqrt(2.0f), {kSqrtHalf, kSqrtHalf, 0}},
        SurfaceCase{"BoxRotated", Box({0.5f, 0.1f, 1}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))),
                    {2, 2, 3}, 0.9f, {1, 0, 0}},
        SurfaceCase{"SphereOutside", Round(ParticleColliderShape::Sphere, 0.5f, 0), {1, 2, 4}, 0.5f, {0, 0, 1}},
        SurfaceCase{"SphereInside", Round(ParticleColliderShape::Sphere, 0.5f, 0), {1.2f, 2, 3}, -0.3f, {1, 0, 0}},
        SurfaceCase{"CapsuleSide", Round(ParticleColliderShape::Capsule, 0.25f, 1), {2, 2.8f, 3}, 0.75f, {1, 0, 0}},
        SurfaceCase{"CapsuleCap", Round(ParticleColliderShape::Capsule, 0.25f, 1), {1, 4, 3}, 0.75f, {0, 1, 0}}),
    [](const ::testing::TestParamInfo<SurfaceCase>& info) { return std::string(info.param.name); });

TEST(ParticleCollider, BoundsEncloseRotatedBox) {
  const ParticleCollider box =
      Box({1, 0.1f, 0.1f}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  glm::vec3 lower, upper;
  box.Bounds(0.0f, lower, upper);
  // The quarter turn about z stands the long axis upright: 2 * 1 high, 2 * 0.1 wide.
  EXPECT_NEAR(upper.y - lower.y, 2.0f, 1e-5f);
  EXPECT_NEAR(upper.x - lower.x, 0.2f, 1e-5f);
}

}  // namespace
}  // namespace airlift
