#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace airlift {
namespace {

void ExpectNear(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Transform, EulerAnglesApplyZThenXThenY) {
  // A vector along +x, turned 90 degrees about z, lands on +y; turning 90 about x leaves it; a
  // final 90 about y keeps +y. Applied in the other order the result would differ.
  const glm::quat q = QuatFromEuler({90, 90, 90});
  const glm::vec3 r = q * glm::vec3(1, 0, 0);
  const glm::quat qx = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  ExpectNear(r, qy * (qx * (qz * glm::vec3(1, 0, 0))));
}

TEST(Transform, EulerRoundTrips) {
  const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {-8, 0, 0}, {45, 135, 270}, {89, 10, 5}, {0, 180, 0}};
  for (const glm::vec3& e : cases) {
    const glm::quat q = QuatFromEuler(e);
    const glm::quat back = QuatFromEuler(EulerFromQuat(q));
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(Transform, AxesFollowTheConventions) {
  Engine engine;
  Transform& t = engine.Scenes().CreateScene("s").CreateObject("o").GetTransform();
  ExpectNear(t.Forward(), {0, 0, -1});
  ExpectNear(t.Right(), {1, 0, 0});
  ExpectNear(t.Up(), {0, 1, 0});
  t.SetLocalEulerAngles({0, 90, 0});  // turning left about +y: forward goes to -x
  ExpectNear(t.Forward(), {-1, 0, 0});
}

TEST(Transform, WorldAndLocalValuesThroughParents) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& parent = scene.CreateObject("parent");
  SceneObject& child = parent.CreateChild("child");
  parent.GetTransform().SetLocalPosition({1, 0, 0});
  parent.GetTransform().SetLocalScale({2, 2, 2});
  parent.GetTransform().SetLocalEulerAngles({0, 0, 90});
  child.GetTransform().SetLocalPosition({1, 0, 0});
  ExpectNear(child.GetTransform().Position(), {1, 2, 0});
  ExpectNear(child.GetTransform().LossyScale(), {2, 2, 2});

  child.GetTransform().SetPosition({5, 5, 5});
  ExpectNear(child.GetTransform().Position(), {5, 5, 5});
  ExpectNear(parent.GetTransform().InverseTransformPoint({5, 5, 5}), child.GetTransform().LocalPosition());

  child.GetTransform().LookAt({5, 5, 0});
  ExpectNear(child.GetTransform().Forward(), {0, 0, -1});
}

}  // namespace
}  // namespace airlift
