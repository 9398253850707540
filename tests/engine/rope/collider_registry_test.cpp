#include <gtest/gtest.h>

#include <set>

#include "engine/physics/box_collider.h"
#include "engine/physics/sphere_collider.h"
#include "engine/rope/collider_registry.h"
#include "engine/rope/rope_collider.h"
#include "tests/engine/rope/rope_scene.h"

namespace airlift {
namespace {

using test::RopeScene;

// A slot given up and taken again gets a new id: the old id finds nothing, never the new
// collider, and no id is ever handed out twice (a slot whose generations run out retires).
TEST(ColliderRegistry, AnIdOutlivingItsColliderFindsNothingEvenWhenItsSlotIsReused) {
  RopeScene s;
  SceneObject& box = s.scene->CreateObject("box");
  auto& collider = box.AddComponent<BoxCollider>();
  auto& rope = box.AddComponent<RopeCollider>();
  ColliderRegistry& registry = ColliderRegistry::Instance();
  const int first = rope.Index();
  ASSERT_GE(first, 0);
  EXPECT_EQ(registry.At(first).collider.Get(), &collider);

  std::set<int> seen{first};
  int previous = first;
  for (int i = 0; i < 3 * ColliderRegistry::kMaxGeneration; ++i) {
    rope.SetEnabled(false);
    EXPECT_EQ(registry.Owner(previous), nullptr);
    rope.SetEnabled(true);
    const int id = rope.Index();
    ASSERT_GE(id, 0);
    ASSERT_TRUE(seen.insert(id).second) << "id " << id << " handed out twice";
    EXPECT_EQ(registry.Owner(previous), nullptr);
    EXPECT_EQ(registry.Owner(id), &rope);
    previous = id;
  }
  EXPECT_EQ(registry.Owner(first), nullptr);
  EXPECT_EQ(registry.At(-1).owner.Get(), nullptr);
  EXPECT_EQ(registry.At(0x7fffffff).owner.Get(), nullptr);
}

TEST(ColliderRegistry, EveryColliderOfTheObjectHasItsOwnId) {
  RopeScene s;
  SceneObject& thing = s.scene->CreateObject("thing");
  auto& box = thing.AddComponent<BoxCollider>();
  auto& sphere = thing.AddComponent<SphereCollider>();
  auto& rope = thing.AddComponent<RopeCollider>();
  const int boxId = rope.IndexOf(box);
  const int sphereId = rope.IndexOf(sphere);
  ASSERT_GE(boxId, 0);
  ASSERT_GE(sphereId, 0);
  EXPECT_NE(boxId, sphereId);
  EXPECT_EQ(rope.Index(), boxId);
  EXPECT_EQ(ColliderRegistry::Instance().At(sphereId).collider.Get(), &sphere);
  // A collider on another object is not this component's to name.
  SceneObject& other = s.scene->CreateObject("other");
  EXPECT_EQ(rope.IndexOf(other.AddComponent<BoxCollider>()), -1);
}

}  // namespace
}  // namespace airlift
