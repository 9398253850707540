/*
 * Loads a valid scene file and compares the resulting objects with what it describes: hierarchy,
 * component fields, references and shared assets. Most checks go through the fixture's Load, which
 * yields a scene whose objects are already awake. The last test calls LoadScene on a scene of its
 * own to separate building from running.
 */
#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "tests/engine/assets/assets_fixture.h"

namespace airlift::asset_test {
namespace {

constexpr float kTolerance = 1e-6f;

// For unit quaternions the dot product is the cosine of half the angle between the two rotations.
// A tolerance of 1e-6 on that cosine allows about 0.0028 radians, or 0.16 degrees, so this is
// looser than the number suggests. Both arguments must have length 1.
void ExpectQuatNear(const glm::quat& actual, const glm::quat& expected) {
  // q and -q are the same rotation.
  EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, kTolerance);
}

class SceneFileTest : public AssetsFixture {};

TEST_F(SceneFileTest, BuildsObjectsChildrenAndComponentsAsWritten) {
  Scene& scene = Load("scenes/basic.json");
  EXPECT_TRUE(ErrorLines().empty()) << ::testing::PrintToString(ErrorLines());
  ASSERT_EQ(scene.Roots().size(), 3u);
  EXPECT_EQ(scene.Roots()[2]->name, "Unnamed helper");

  SceneObject& player = *scene.Roots()[0];
  EXPECT_EQ(player.name, "Player");
  EXPECT_EQ(player.tag, "Player");
  EXPECT_EQ(player.layer, 8);  // "Rope" through the layer names
  const Transform& t = player.GetTransform();
  EXPECT_EQ(t.LocalPosition(), glm::vec3(1, 2, 3));
  EXPECT_EQ(t.LocalScale(), glm::vec3(2, 2, 2));
  ExpectQuatNear(t.LocalRotation(), QuatFromEuler({10, 20, 30}));
  ASSERT_EQ(player.Children().size(), 2u);
  EXPECT_EQ(player.Children()[0]->name, "Hips");
  EXPECT_EQ(player.Children()[1]->name, "Shadow");
  EXPECT_FALSE(player.Children()[1]->ActiveSelf());
  EXPECT_EQ(player.Children()[1]->layer, 2);
  ASSERT_NE(player.GetComponent<Body>(), nullptr);
  EXPECT_FLOAT_EQ(player.GetComponent<Body>()->mass, 80.0f);
  EXPECT_FLOAT_EQ(Child(player, "Hips/Hand").GetComponent<Body>()->mass, 1.5f);

  SceneObject& camera = Root(scene, "Main Camera");
  // The Transform counts as a component and comes first; the two movers make up the rest.
  ASSERT_EQ(camera.Components().size(), 3u);
  EXPECT_EQ(camera.Components()[0].get(), &camera.GetTransform());
  auto movers = camera.GetComponents<TestMover>();
  ASSERT_EQ(movers.size(), 2u);
  const TestMover& m = *movers[0];
  EXPECT_FLOAT_EQ(m.speed, 0.05f);
  EXPECT_EQ(m.count, 7);
  EXPECT_TRUE(m.flag);
  EXPECT_EQ(m.label, "cam");
  EXPECT_EQ(m.direction, glm::vec3(0, 0, -1));
  // Colour channels are bytes divided by 255, so a middle value of 128 gives about 0.502 and not
  // 0.5. Alpha is expected to be 1.
  EXPECT_EQ(m.color, (Color{1.0f, 128.0f / 255.0f, 0.0f, 1.0f}));
  ExpectQuatNear(m.spin, QuatFromEuler({0, 0, 90}));
  EXPECT_EQ(m.mode, MoverMode::Chase);
  EXPECT_TRUE(m.Enabled());
  EXPECT_FALSE(movers[1]->Enabled());
}

TEST_F(SceneFileTest, ResolvesReferencesByIdPathAndTypeBeforeObjectsWake) {
  Scene& scene = Load("scenes/basic.json");
  SceneObject& player = Root(scene, "Player");
  SceneObject& camera = Root(scene, "Main Camera");
  auto movers = camera.GetComponents<TestMover>();
  // The first mover carries the references under test; the second one has the empty reference.
  const TestMover& m = *movers[0];

  EXPECT_EQ(m.target.Get(), &player);                                             // an id
  EXPECT_EQ(m.body.Get(), Child(player, "Hips/Hand").GetComponent<Body>());   // a path below an id
  EXPECT_EQ(m.anyComponent.Get(), player.GetComponent<Body>());               // ":Type", not the Transform
  ASSERT_EQ(m.waypoints.size(), 3u);
  EXPECT_EQ(m.waypoints[0].Get(), &player);
  EXPECT_EQ(m.waypoints[1].Get(), &Child(player, "Hips"));
  EXPECT_EQ(m.waypoints[2].Get(), &Child(player, "Shadow"));
  EXPECT_EQ(movers[1]->target.Get(), nullptr);  // "" is an empty reference

  // A reference to an object later in the file.
  EXPECT_EQ(Child(player, "Hips/Hand").GetComponent<TestMover>()->target.Get(), &camera);

  // The target recorded on waking must already be the player. References therefore have to be
  // resolved after all objects exist but before the first of them wakes.
  EXPECT_EQ(m.awakeCount, 1);
  EXPECT_EQ(m.targetAtAwake, &player);
}

TEST_F(SceneFileTest, SharesDataAssetsAndTemplatesByPath) {
  Scene& scene = Load("scenes/basic.json");
  auto movers = Root(scene, "Main Camera").GetComponents<TestMover>();
  ASSERT_NE(movers[0]->config, nullptr);
  // Pointers are compared, not contents: two fields naming one path share a single object, so a
  // change made through one mover would show in the other.
  EXPECT_EQ(movers[0]->config, movers[1]->config);
  EXPECT_EQ(movers[0]->config->lives, 5);
  EXPECT_EQ(movers[0]->config->title, "Airlift");
  // The bytes 0x33, 0x66 and 0x99 are 51, 102 and 153, which give 0.2, 0.4 and 0.6.
  EXPECT_EQ(movers[0]->config->tint, (Color{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1.0f}));
  EXPECT_EQ(movers[0]->config->assetPath, "config/game.json");

  ASSERT_NE(movers[0]->spawn, nullptr);
  EXPECT_EQ(movers[0]->spawn->Path(), "templates/turret.json");
  EXPECT_EQ(movers[0]->spawn->Root().name, "Turret");
  LoadResult result;
  // Asking the database again by path must give the very object the scene uses. Both calls report
  // into the same result, which is checked once after them.
  EXPECT_EQ(assets.LoadTemplate("templates/turret.json", result), movers[0]->spawn);
  EXPECT_EQ(assets.LoadAsset<TestConfig>("config/game.json", result), movers[0]->config);
  EXPECT_TRUE(result.Ok()) << result.Text();
}

TEST_F(SceneFileTest, ObjectsOfASceneNotYetRunningStayAsleep) {
  Scene scene(engine, "Direct");
  SceneLoadResult result = assets.LoadScene("scenes/basic.json", scene);
  EXPECT_TRUE(result.built);
  EXPECT_TRUE(result.Ok()) << result.Text();
  // The name comes from the file and is handed back in the result, although the scene was created
  // as "Direct".
  EXPECT_EQ(result.sceneName, "Basic");
  ASSERT_EQ(scene.Roots().size(), 3u);
  TestMover* mover = Root(scene, "Main Camera").GetComponent<TestMover>();
  // Loading alone wakes nothing; the count rises only once Run is called.
  EXPECT_EQ(mover->awakeCount, 0);
  scene.Run();
  EXPECT_EQ(mover->awakeCount, 1);
}

}  // namespace
}  // namespace airlift::asset_test
