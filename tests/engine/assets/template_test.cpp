/*
 * Loads one scene that is built from templates and checks that overrides land on the right
 * objects, that references inside an instance point into that instance, and that the prototype
 * keeps its own values. Each test finds its objects by name or root position and hands turrets to
 * a shared helper that compares reference targets by address, so a reference left pointing at the
 * prototype or at another copy fails.
 */
#include <gtest/gtest.h>

#include "engine/assets/object_template.h"
#include "tests/engine/assets/assets_fixture.h"

namespace airlift::asset_test {
namespace {

class TemplateTest : public AssetsFixture {};

// The references the turret template sets up, checked against the tree `turret` it should
// point into.
void ExpectTurretWiredInside(const SceneObject& turret) {
  SCOPED_TRACE(turret.PathName());
  // ASSERT macros return from this helper only, so the calling test carries on after a fatal
  // failure here. They guard the dereferences and the indexing that follow.
  const SceneObject* barrel = turret.FindChild("Barrel");
  ASSERT_NE(barrel, nullptr);
  const TestMover* mover = barrel->GetComponent<TestMover>();
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->body.Get(), turret.FindChild("Base")->GetComponent<Body>());
  EXPECT_EQ(mover->anyComponent.Get(), turret.GetComponent<Body>());
  ASSERT_EQ(mover->waypoints.size(), 2u);
  EXPECT_EQ(mover->waypoints[0].Get(), turret.FindChild("Barrel/Muzzle"));
  EXPECT_EQ(mover->waypoints[1].Get(), turret.FindChild("Base"));
}

TEST_F(TemplateTest, InstanceKeysAndOverridesReplaceTheTemplates) {
  Scene& scene = Load("scenes/templates.json");
  EXPECT_TRUE(ErrorLines().empty()) << ::testing::PrintToString(ErrorLines());
  SceneObject& player = Root(scene, "Player");
  SceneObject& turret = Root(scene, "Left Turret");

  EXPECT_EQ(turret.tag, "Enemy");
  EXPECT_EQ(turret.layer, 3);
  // Only the position was given: the template's rotation stays.
  EXPECT_EQ(turret.GetTransform().LocalPosition(), glm::vec3(-4, 0, 0));
  // A quaternion and its negation are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::abs(glm::dot(turret.GetTransform().LocalRotation(), QuatFromEuler({0, 90, 0}))), 1.0f, 1e-6f);
  // The next test reads a mass of 50 and a speed of 2 from the prototype, so 75 here and 9 below
  // show the overrides at work.
  EXPECT_FLOAT_EQ(turret.GetComponent<Body>()->mass, 75.0f);
  EXPECT_FALSE(Child(turret, "Base").GetComponent<Body>()->Enabled());
  const TestMover& mover = *Child(turret, "Barrel").GetComponent<TestMover>();
  EXPECT_FLOAT_EQ(mover.speed, 9.0f);
  EXPECT_EQ(mover.target.Get(), &player);  // an override may point outside the instance
  ExpectTurretWiredInside(turret);
}

TEST_F(TemplateTest, EachInstanceIsItsOwnCopyAndThePrototypeStaysUntouched) {
  Scene& scene = Load("scenes/templates.json");
  SceneObject& first = Root(scene, "Left Turret");
  ASSERT_EQ(scene.Roots().size(), 5u);
  // This turret is taken by position, which ties the test to the order of roots in the scene file;
  // the size check above keeps the index in range.
  SceneObject& second = *scene.Roots()[2];
  EXPECT_EQ(second.name, "Turret");
  EXPECT_FALSE(second.ActiveSelf());
  ExpectTurretWiredInside(second);
  // The prototype's barrel targets the prototype's root, so in the copy the same reference must
  // lead to the copy's root.
  EXPECT_EQ(Child(second, "Barrel").GetComponent<TestMover>()->target.Get(), &second);

  // A component added by the instance comes after the template's, and may refer into others.
  auto movers = second.GetComponents<TestMover>();
  // The barrel's own mover is not counted: the search covers this object and not its children.
  ASSERT_EQ(movers.size(), 1u);
  EXPECT_EQ(second.Components().back().get(), movers[0]);
  EXPECT_EQ(movers[0]->target.Get(), &Child(first, "Barrel"));

  // References from the scene into instances, by path and by ":Type".
  const TestMover& aim = *Root(scene, "Aim").GetComponent<TestMover>();
  EXPECT_EQ(aim.target.Get(), &second);
  EXPECT_EQ(aim.anyComponent.Get(), Child(first, "Barrel").GetComponent<TestMover>());
  EXPECT_EQ(aim.body.Get(), Child(second, "Base").GetComponent<Body>());

  LoadResult result;
  auto turret = assets.LoadTemplate("templates/turret.json", result);
  ASSERT_NE(turret, nullptr);
  const SceneObject& prototype = turret->Root();
  // The prototype belongs to no scene, and its components have not been woken.
  EXPECT_EQ(prototype.GetScene(), nullptr);
  const TestMover& original = *prototype.FindChild("Barrel")->GetComponent<TestMover>();
  EXPECT_FLOAT_EQ(original.speed, 2.0f);
  EXPECT_EQ(original.target.Get(), &prototype);
  EXPECT_FALSE(original.IsAwake());
  EXPECT_FLOAT_EQ(prototype.GetComponent<Body>()->mass, 50.0f);
}

TEST_F(TemplateTest, NestedTemplatesKeepTheirIdsToThemselves) {
  Scene& scene = Load("scenes/templates.json");
  SceneObject& battery = Root(scene, "Battery");
  ASSERT_EQ(battery.Children().size(), 2u);
  SceneObject& left = Child(battery, "Left");
  SceneObject& right = Child(battery, "Right");
  ExpectTurretWiredInside(left);
  ExpectTurretWiredInside(right);
  EXPECT_EQ(Child(left, "Barrel").GetComponent<TestMover>()->target.Get(), &left);
  // Left's barrel targets its own root as in the prototype, while Right's points across to its
  // sibling; the wiring inside each still stays apart.
  EXPECT_EQ(Child(right, "Barrel").GetComponent<TestMover>()->target.Get(), &left);
}

}  // namespace
}  // namespace airlift::asset_test
