/*
 * Checks raycasts, box and sphere queries and layer filtering in small scenes whose answers follow
 * from plain geometry. Each test places its colliders, runs frames, then compares what the world
 * reports with the expected colliders or positions. Result vectors and hit records are reused
 * between calls, so later checks rely on a query replacing the earlier answer.
 */
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/physics/physics_scene.h"

namespace airlift {
namespace {

using test::PhysicsScene;

TEST(PhysicsQueries, RaycastFindsTheNearestColliderAndHonoursMasksAndTriggers) {
  PhysicsScene s;
  BoxCollider& ground = s.Ground();
  auto& ball = s.Object("ball", {0, 1, 0}).AddComponent<SphereCollider>();
  ball.Owner().layer = 8;
  auto& zone = s.Object("zone", {0, 3, 0}).AddComponent<BoxCollider>();
  zone.isTrigger = true;
  s.Frames(1);

  RaycastHit hit;
  // The zone, centred at y = 3, lies above the ball but is skipped because the last argument
  // leaves triggers out.
  ASSERT_TRUE(s.World().Raycast({0, 10, 0}, {0, -1, 0}, 100, hit, Physics::kAllLayers, false));
  EXPECT_EQ(hit.collider, &ball);
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3);  // top of the sphere at y = 1.5
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3);

  ASSERT_TRUE(s.World().Raycast({0, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.collider, &zone);  // triggers count unless left out

  // The mask clears bit 8, the ball's layer, and triggers are off, so the ray goes on to the
  // ground, whose top is at -0.5 + 0.5 = 0.
  ASSERT_TRUE(s.World().Raycast({0, 10, 0}, {0, -1, 0}, 100, hit, ~(1u << 8), false));
  EXPECT_EQ(hit.collider, &ground);
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-3);

  EXPECT_FALSE(s.World().Raycast({0, 10, 0}, {0, 1, 0}, 100, hit));
  // Five metres down from y = 10 ends at y = 5, above the ball's top at 1.5.
  EXPECT_FALSE(s.World().Raycast({0, 10, 0}, {0, -1, 0}, 5, hit, Physics::kAllLayers, false));
}

TEST(PhysicsQueries, RaycastNamesTheChildColliderOfACompound) {
  PhysicsScene s;
  SceneObject& root = s.Object("body", {0, 0, 0});
  RigidBody& body = root.AddComponent<RigidBody>();
  // Without gravity the body stays at the origin through the frame, so the children remain at x =
  // -2 and 2, where the rays are aimed.
  body.useGravity = false;
  auto& left = root.CreateChild("left").AddComponent<BoxCollider>();
  left.GetTransform().SetLocalPosition({-2, 0, 0});
  auto& right = root.CreateChild("right").AddComponent<BoxCollider>();
  right.GetTransform().SetLocalPosition({2, 0, 0});
  s.Frames(1);
  RaycastHit hit;
  ASSERT_TRUE(s.World().Raycast({2, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.collider, &right);
  EXPECT_EQ(hit.rigidbody, &body);
  ASSERT_TRUE(s.World().Raycast({-2, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.collider, &left);
}

TEST(PhysicsQueries, AabbAndSphereQueriesReturnTheCollidersInside) {
  PhysicsScene s;
  SceneObject& root = s.Object("body", {0, 0, 0});
  root.AddComponent<RigidBody>().useGravity = false;
  auto& near = root.CreateChild("near").AddComponent<SphereCollider>();
  near.GetTransform().SetLocalPosition({1, 0, 0});
  auto& far = root.CreateChild("far").AddComponent<SphereCollider>();
  far.GetTransform().SetLocalPosition({6, 0, 0});
  auto& wall = s.Object("wall", {1, 0, 2}).AddComponent<BoxCollider>();
  s.Frames(1);

  std::vector<Collider*> found;
  found.reserve(16);
  s.World().QueryAabb({0, -1, -1}, {2, 1, 1}, found);
  EXPECT_EQ(found, std::vector<Collider*>{&near});
  s.World().QueryAabb({-1, -1, -1}, {7, 1, 3}, found);
  EXPECT_EQ(found, (std::vector<Collider*>{&near, &far, &wall}));  // registration order
  // 1.06 m between the centres of two 0.5 m spheres: the bounds overlap, the shapes do not.
  s.World().QueryAabb({1.25f, 0.25f, -0.5f}, {2.25f, 1.25f, 0.5f}, found);
  EXPECT_EQ(found, std::vector<Collider*>{&near});
  s.World().OverlapSphere({1.75f, 0.75f, 0}, 0.5f, found);
  EXPECT_TRUE(found.empty());
  // Both surfaces lie 0.5 m from this centre, within the 0.55 m radius: 1 - 0.5 to the near sphere
  // and 1.5 - 1 to the wall's face.
  s.World().OverlapSphere({1, 0, 1}, 0.55f, found);
  EXPECT_EQ(found, (std::vector<Collider*>{&near, &wall}));
}

TEST(PhysicsQueries, LayersThatDoNotCollidePassThrough) {
  PhysicsScene s;
  PhysicsSettings settings;
  settings.layerNames[8] = "Rope";
  settings.layerNames[9] = "Ghost";
  settings.SetCollides(8, 9, false);
  s.World().SetSettings(settings);
  BoxCollider& ground = s.Ground();
  ground.Owner().layer = 8;
  RigidBody& ghost = s.DynamicSphere("ghost", {0, 1, 0});
  ghost.Owner().layer = 9;
  RigidBody& solid = s.DynamicSphere("solid", {3, 1, 0});
  s.Frames(60);
  // One second of free fall is about 4.9 m, taking the ghost from y = 1 to about -3.9, while the
  // solid sphere rests at its radius, 0.5.
  EXPECT_LT(ghost.GetTransform().Position().y, -2.0f);
  EXPECT_NEAR(solid.GetTransform().Position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace airlift
