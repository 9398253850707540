// What game code does in the middle of a frame (walk the scene for a kind of component,
// destroy something) allocates nothing once the scene has warmed up.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "tests/support/allocation_count.h"

namespace airlift {
namespace {

using airlift::testing::allocationCount;

class Marker : public Behaviour {};
class Other : public Behaviour {};

TEST(SceneAllocations, VisitingAKindMeetsWhatTheListHoldsInItsOrderWithoutAllocating) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& a = scene.CreateObject("a");
  a.AddComponent<Marker>();
  a.AddComponent<Other>();
  SceneObject& child = scene.CreateObject("child", &a);
  child.AddComponent<Marker>();
  child.AddComponent<Marker>();
  SceneObject& hidden = scene.CreateObject("hidden", &a);
  hidden.AddComponent<Marker>();
  hidden.SetActive(false);
  scene.CreateObject("b").AddComponent<Marker>();

  for (const bool includeInactive : {false, true}) {
    SCOPED_TRACE(includeInactive ? "with inactive objects" : "active objects only");
    const std::vector<Marker*> listed = scene.FindObjectsOfType<Marker>(includeInactive);
    ASSERT_EQ(listed.size(), includeInactive ? 5u : 4u);
    std::vector<Marker*> visited;
    visited.reserve(listed.size());
    const long before = allocationCount.load();
    scene.ForEachObjectOfType<Marker>([&visited](Marker& m) { visited.push_back(&m); }, includeInactive);
    EXPECT_EQ(allocationCount.load() - before, 0);
    EXPECT_EQ(visited, listed);

    const std::vector<Marker*> own = child.GetComponents<Marker>();
    visited.clear();
    child.ForEachComponent<Marker>([&visited](Marker& m) { visited.push_back(&m); });
    EXPECT_EQ(visited, own);
    EXPECT_EQ(own.size(), 2u);
  }
}

TEST(SceneAllocations, DestroyedComponentsKeepTheListsRoomFromFrameToFrame) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  std::vector<Marker*> markers;
  for (int i = 0; i < 7; ++i) markers.push_back(&scene.CreateObject("o").AddComponent<Marker>());
  engine.Frame();
  // The list of requests and the list being worked on trade places each round: two rounds
  // size both.
  for (int i = 0; i < 4; ++i) scene.Destroy(*markers[static_cast<size_t>(i)]);
  scene.ApplyDestructions();
  scene.Destroy(*markers[4]);
  scene.ApplyDestructions();

  const long before = allocationCount.load();
  scene.Destroy(*markers[5]);
  scene.ApplyDestructions();
  EXPECT_EQ(allocationCount.load() - before, 0);
  EXPECT_EQ(scene.FindObjectsOfType<Marker>(), std::vector<Marker*>{markers[6]});
}

}  // namespace
}  // namespace airlift
