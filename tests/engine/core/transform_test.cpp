/*
 * Pins the rules the rest of the engine relies on for a Transform: the order of Euler angles, the
 * axis directions, how local and world values convert through parents, and who hears about a
 * change. The change tests register transforms with a TransformChangeList under integer keys,
 * write to a transform and then read back which keys were marked. Vectors are compared with a
 * tolerance because the results pass through quaternion arithmetic.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/core/transform_change_list.h"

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
  // The rightmost quaternion acts first, so this spells out z, then x, then y. Traced through, +x
  // goes to +y, then to +z, and then back to +x; the opposite order would end at -x.
  ExpectNear(r, qy * (qx * (qz * glm::vec3(1, 0, 0))));
}

TEST(Transform, EulerRoundTrips) {
  // The case with x at 89 degrees sits close to the pole at 90, where the y and z turns share one
  // axis and their angles are hard to separate.
  const glm::vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {-8, 0, 0}, {45, 135, 270}, {89, 10, 5}, {0, 180, 0}};
  for (const glm::vec3& e : cases) {
    const glm::quat q = QuatFromEuler(e);
    const glm::quat back = QuatFromEuler(EulerFromQuat(q));
    // Rotations are compared rather than angles, since several angle triples describe one
    // rotation. The absolute value is needed because q and -q are the same rotation, and their dot
    // product is then -1.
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
  // Scale comes first, then rotation, then translation: (1, 0, 0) doubles to (2, 0, 0), turns to
  // (0, 2, 0) and moves by the parent's (1, 0, 0) to (1, 2, 0).
  ExpectNear(child.GetTransform().Position(), {1, 2, 0});
  ExpectNear(child.GetTransform().LossyScale(), {2, 2, 2});

  child.GetTransform().SetPosition({5, 5, 5});
  ExpectNear(child.GetTransform().Position(), {5, 5, 5});
  // A world position is stored in the parent's space, so all three steps are undone: (5, 5, 5)
  // becomes (4, 5, 5), then (5, -4, 5), then (2.5, -2, 2.5).
  ExpectNear(parent.GetTransform().InverseTransformPoint({5, 5, 5}), child.GetTransform().LocalPosition());

  // The target is straight down -z from (5, 5, 5), so forward must be -z in the world even though
  // the parent is turned 90 degrees.
  child.GetTransform().LookAt({5, 5, 0});
  ExpectNear(child.GetTransform().Forward(), {0, 0, -1});
}

// Root (Mid (Leaf)), Other: a watcher on each; a change reaches the watchers of the Transform
// written and of everything below it, and nobody else.
TEST(Transform, ChangesReachTheWatchersAtAndBelowTheWrittenTransform) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> change;
    std::vector<uint32_t> marked;  // keys: Root 0, Mid 1, Leaf 2, Other 3
    // Mid's version follows writes to Mid itself, its parent included. Moving Root marks Mid's
    // watcher but leaves this version alone, so the version by itself does not tell whether Mid's
    // world pose is current.
    bool midVersionMoves;
  };
  auto t = [](Scene& s, const char* path) -> Transform& { return s.Find(path)->GetTransform(); };
  const std::vector<Case> cases = {
      {"local position of the root", [&](Scene& s) { t(s, "Root").SetLocalPosition({1, 0, 0}); }, {0, 1, 2}, false},
      {"world rotation of the middle", [&](Scene& s) { t(s, "Root/Mid").SetRotation(QuatFromEuler({0, 30, 0})); }, {1, 2}, true},
      {"scale of the leaf", [&](Scene& s) { t(s, "Root/Mid/Leaf").SetLocalScale({2, 2, 2}); }, {2}, false},
      {"euler angles of the other", [&](Scene& s) { t(s, "Other").SetLocalEulerAngles({0, 0, 10}); }, {3}, false},
      {"the same value again", [&](Scene& s) { t(s, "Root/Mid").SetLocalPosition(t(s, "Root/Mid").LocalPosition()); }, {1, 2}, true},
      {"middle moved under the other, keeping its local pose",
       [&](Scene& s) { s.Find("Root/Mid")->SetParent(s.Find("Other"), false); }, {1, 2}, true},
      {"pose read, nothing written", [&](Scene& s) { (void)t(s, "Root/Mid/Leaf").Position(); }, {}, false},
  };
  for (const Case& c : cases) {
    Engine engine;
    Scene& scene = engine.Scenes().CreateScene("s");
    SceneObject& root = scene.CreateObject("Root");
    SceneObject& mid = root.CreateChild("Mid");
    SceneObject& leaf = mid.CreateChild("Leaf");
    SceneObject& other = scene.CreateObject("Other");
    TransformChangeList list;
    uint32_t key = 0;
    for (SceneObject* o : {&root, &mid, &leaf, &other}) o->GetTransform().Watch(list, key++);
    const uint64_t before = mid.GetTransform().Version();
    c.change(scene);
    // Sorted because the order of marking is not part of what this test checks.
    std::vector<uint32_t> marked = list.Changed();
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, c.marked) << c.name;
    EXPECT_EQ(mid.GetTransform().Version() != before, c.midVersionMoves) << c.name;
    key = 0;
    // The list is declared after the engine and is destroyed first, so the watches are removed
    // while both sides still exist.
    for (SceneObject* o : {&root, &mid, &leaf, &other}) o->GetTransform().Unwatch(list, key++);
  }
}

TEST(Transform, AChangeListListsEachKeyOnceUntilClearedAndUnwatchedKeysStayQuiet) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  Transform& a = scene.CreateObject("a").GetTransform();
  Transform& b = scene.CreateObject("b").GetTransform();
  TransformChangeList list;
  a.Watch(list, 7);
  // Watching twice with the same list and key must not make key 7 appear twice.
  a.Watch(list, 7);
  b.Watch(list, 2);
  a.SetLocalPosition({1, 0, 0});
  a.SetLocalPosition({2, 0, 0});
  b.SetLocalScale({3, 3, 3});
  a.SetLocalRotation(QuatFromEuler({10, 0, 0}));
  // Keys stand in the order of their first change: 7, then 2. The later writes to a add nothing.
  EXPECT_EQ(list.Changed(), (std::vector<uint32_t>{7, 2}));
  EXPECT_TRUE(list.Listed(7));
  list.Clear();
  EXPECT_TRUE(list.Changed().empty());
  EXPECT_FALSE(list.Listed(7));
  b.Unwatch(list, 2);
  b.SetLocalPosition({0, 1, 0});
  a.SetLocalPosition({0, 0, 1});
  // After Clear a key can be listed again, which a shows, while the write to b no longer reaches
  // the list.
  EXPECT_EQ(list.Changed(), (std::vector<uint32_t>{7}));
  a.Unwatch(list, 7);
}

}  // namespace
}  // namespace airlift
