/*
 * Tests Instantiate, which copies an object tree into a scene either from a template or from a
 * live object. The copy is made from the described fields of registered component types,
 * references to objects within the tree are redirected to their copies, and only then do the
 * copies wake. PoseProbe records what Awake and OnEnable saw, and TestMover holds references of
 * several kinds, so the tests can check both the result and the order of these steps.
 */
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/assets/instantiate.h"
#include "engine/assets/object_template.h"
#include "tests/engine/assets/assets_fixture.h"

namespace airlift::asset_test {
namespace {

// A component type nobody registered: it cannot be copied.
class Unlisted : public Component {};

// The world pose its object had when it woke.
class PoseProbe : public Behaviour {
 public:
  // Starting values that match no expected pose, so a callback that never ran shows up as a
  // failure.
  glm::vec3 awakePosition{-1.0f};
  // Not a valid rotation: its dot product with any other is 0, which ExpectSameRotation rejects.
  glm::quat awakeRotation{0.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 enablePosition{-1.0f};
  // Describes none of the recorded poses, so a copy starts without them and has to record its own.
  static void Describe(TypeBuilder<PoseProbe>& b) { b.Base<Behaviour>(); }

 protected:
  void Awake() override {
    awakePosition = GetTransform().Position();
    awakeRotation = GetTransform().Rotation();
  }
  void OnEnable() override { enablePosition = GetTransform().Position(); }
};
// Without this the probe would be left out of the copies, and the GetComponent calls below would
// return null.
const TypeRegistration<PoseProbe> poseProbeRegistration("AssetTestPoseProbe");

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_LT(glm::distance(a, b), 1e-5f) << a.x << " " << a.y << " " << a.z;
}
// q and -q are the same rotation, so the sign of the dot product is ignored; for unit quaternions
// a magnitude near 1 means they match.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b) {
  EXPECT_GT(std::abs(glm::dot(a, b)), 1.0f - 1e-6f);
}

// Placed copies wake where they were placed, with a parent or without, and their children keep
// their offsets below them.
TEST(InstantiatePlaced, AwakeAndOnEnableSeeTheWorldPose) {
  auto prototype = std::make_unique<SceneObject>("Rope");
  prototype->GetTransform().SetLocalPosition({5, 5, 5});  // the template's own pose is replaced
  prototype->GetTransform().SetLocalEulerAngles({0, 0, 45});
  prototype->AddComponent<PoseProbe>();
  SceneObject& tip = prototype->CreateChild("Tip");
  tip.GetTransform().SetLocalPosition({0, -2, 0});
  tip.AddComponent<PoseProbe>();
  // The template takes over ownership and `prototype` is null from here on.
  const ObjectTemplate rope("", std::move(prototype));

  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("Play");
  SceneObject& holder = scene.CreateObject("Holder");
  // Moved and turned, so that a pose wrongly taken as relative to the parent would end up
  // somewhere else than `at`.
  holder.GetTransform().SetLocalPosition({10, 0, 0});
  holder.GetTransform().SetLocalEulerAngles({0, 90, 0});
  const glm::vec3 at{1, 2, 3};
  const glm::quat turn = QuatFromEuler({0, 30, 0});
  // The cast is needed because both entries of the list must have the same type.
  for (SceneObject* parent : {static_cast<SceneObject*>(nullptr), &holder}) {
    SCOPED_TRACE(parent ? "below a parent" : "as a root");
    SceneObject& copy = Instantiate(rope, scene, at, turn, parent);
    EXPECT_EQ(copy.Parent(), parent);
    const PoseProbe& root = *copy.GetComponent<PoseProbe>();
    ExpectNear(root.awakePosition, at);
    ExpectNear(root.enablePosition, at);
    ExpectSameRotation(root.awakeRotation, turn);
    ExpectNear(copy.GetTransform().Position(), at);
    const PoseProbe& child = *copy.FindChild("Tip")->GetComponent<PoseProbe>();
    // The turn is about the y axis and leaves the offset (0, -2, 0) as it is, so the tip belongs
    // at (1, 0, 3). Had the template root's tilt of 45 survived, the tip would be swung aside.
    ExpectNear(child.awakePosition, at + turn * glm::vec3(0, -2, 0));
    ExpectSameRotation(child.awakeRotation, turn);
  }
}

class InstantiateTest : public AssetsFixture {};

TEST_F(InstantiateTest, TemplateCopiesReferToThemselvesAndWakeInARunningScene) {
  Scene& scene = engine.Scenes().CreateScene("Play");
  SceneObject& holder = scene.CreateObject("Holder");
  holder.GetTransform().SetLocalPosition({10, 0, 0});
  LoadResult result;
  auto turret = assets.LoadTemplate("templates/turret.json", result);
  ASSERT_NE(turret, nullptr) << result.Text();

  SceneObject& a = Instantiate(*turret, scene);
  // Without a pose given, the copy keeps the template's local one: (0, 0.5, 0) below a holder at
  // (10, 0, 0) gives the world position (10, 0.5, 0).
  SceneObject& b = Instantiate(*turret, scene, &holder);
  EXPECT_EQ(b.Parent(), &holder);
  EXPECT_EQ(b.GetTransform().LocalPosition(), glm::vec3(0, 0.5f, 0));
  EXPECT_NEAR(glm::distance(b.GetTransform().Position(), glm::vec3(10, 0.5f, 0)), 0.0f, 1e-5f);

  for (SceneObject* copy : {&a, &b}) {
    SCOPED_TRACE(copy->PathName());
    const TestMover& mover = *Child(*copy, "Barrel").GetComponent<TestMover>();
    // Each copy must refer to its own objects, neither to the template's nor to those of the other
    // copy.
    EXPECT_EQ(mover.target.Get(), copy);
    EXPECT_EQ(mover.body.Get(), Child(*copy, "Base").GetComponent<Body>());
    EXPECT_EQ(mover.anyComponent.Get(), copy->GetComponent<Body>());
    ASSERT_EQ(mover.waypoints.size(), 2u);
    EXPECT_EQ(mover.waypoints[0].Get(), copy->FindChild("Barrel/Muzzle"));
    EXPECT_FALSE(mover.waypoints[0]->ActiveSelf());
    EXPECT_EQ(mover.awakeCount, 1);
    // Shows the order of steps: the reference already pointed at the copy when Awake ran.
    EXPECT_EQ(mover.targetAtAwake, copy);
  }
}

TEST_F(InstantiateTest, LiveCopyRemapsReferencesInsideAndKeepsThoseOutside) {
  Scene& scene = Load("scenes/templates.json");
  SceneObject& player = Root(scene, "Player");
  SceneObject& original = Root(scene, "Left Turret");
  TestMover& live = *Child(original, "Barrel").GetComponent<TestMover>();
  live.speed = 42.0f;  // state changed since loading is what gets copied
  live.label = "live";

  SceneObject& copy = Instantiate(original, scene);
  EXPECT_EQ(copy.name, "Left Turret");
  EXPECT_EQ(copy.tag, "Enemy");
  EXPECT_EQ(copy.layer, 3);
  EXPECT_EQ(copy.GetTransform().LocalPosition(), glm::vec3(-4, 0, 0));
  // The disabled state of a component is copied as well, not only its described fields.
  EXPECT_FALSE(Child(copy, "Base").GetComponent<Body>()->Enabled());
  EXPECT_FLOAT_EQ(copy.GetComponent<Body>()->mass, 75.0f);

  const TestMover& mover = *Child(copy, "Barrel").GetComponent<TestMover>();
  EXPECT_NE(&mover, &live);
  EXPECT_FLOAT_EQ(mover.speed, 42.0f);
  EXPECT_EQ(mover.label, "live");
  // The player is not part of the copied tree, so this reference still names the original, while
  // the ones below move to the copy.
  EXPECT_EQ(mover.target.Get(), &player);
  EXPECT_EQ(mover.body.Get(), Child(copy, "Base").GetComponent<Body>());
  EXPECT_EQ(mover.anyComponent.Get(), copy.GetComponent<Body>());
  EXPECT_EQ(mover.waypoints[0].Get(), copy.FindChild("Barrel/Muzzle"));
  EXPECT_EQ(mover.waypoints[1].Get(), copy.FindChild("Base"));
  // The original mover woke when the scene loaded; the copy counts only its own Awake.
  EXPECT_EQ(mover.awakeCount, 1);

  // Copying only the barrel: its sibling and parent are outside the copy now.
  SceneObject& barrel = Instantiate(Child(original, "Barrel"), scene);
  const TestMover& alone = *barrel.GetComponent<TestMover>();
  EXPECT_EQ(alone.body.Get(), Child(original, "Base").GetComponent<Body>());
  EXPECT_EQ(alone.anyComponent.Get(), original.GetComponent<Body>());
  EXPECT_EQ(alone.waypoints[0].Get(), barrel.FindChild("Muzzle"));
}

TEST_F(InstantiateTest, CopyOutlivesItsOriginal) {
  Scene& scene = Load("scenes/templates.json");
  SceneObject& original = Root(scene, "Left Turret");
  SceneObject& copy = Instantiate(original, scene);
  // Taken before the destruction, to prove below that the original really is gone and the copy's
  // references do not rely on it.
  Ref<TestMover> originalMover(Child(original, "Barrel").GetComponent<TestMover>());
  Destroy(&original);
  // The checks need this frame: the destroyed object must be gone by its end.
  engine.Frame();
  EXPECT_FALSE(originalMover);
  const TestMover& mover = *Child(copy, "Barrel").GetComponent<TestMover>();
  EXPECT_EQ(mover.body.Get(), Child(copy, "Base").GetComponent<Body>());
  EXPECT_EQ(mover.target.Get(), &Root(scene, "Player"));
}

TEST_F(InstantiateTest, ComponentOfAnUnregisteredTypeIsLeftOutWithAnError) {
  Scene& scene = engine.Scenes().CreateScene("Play");
  SceneObject& original = scene.CreateObject("Original");
  original.AddComponent<Unlisted>();
  // Added after the component that cannot be copied, so a copy that stopped at the first failure
  // would lose it.
  original.AddComponent<Body>().mass = 3.0f;
  SceneObject& copy = Instantiate(original, scene);
  EXPECT_EQ(copy.GetComponent<Unlisted>(), nullptr);
  ASSERT_NE(copy.GetComponent<Body>(), nullptr);
  EXPECT_FLOAT_EQ(copy.GetComponent<Body>()->mass, 3.0f);
  EXPECT_EQ(log.Count("cannot be copied"), 1u);
}

}  // namespace
}  // namespace airlift::asset_test
