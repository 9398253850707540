/*
 * Breaks boxes into fragments and checks that the physics carries over: the number of pieces, the
 * total mass and volume, and the velocity each piece starts with. Each test builds a crate with a
 * collider, a body and a Demolishable, runs a frame, sets the body moving and then calls Demolish.
 * The fragments are inspected straight after that call, before another frame can move them.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/fx/demolishable.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"

namespace airlift {
namespace {

// The engine is declared after the physics system it is given, so it is destroyed first, while
// that system still exists.
struct Fixture {
  PhysicsSystem system;
  Engine engine;
  Scene* scene;
  Fixture() {
    engine.AddSystem(system);
    scene = &engine.Scenes().CreateScene("demolition");
  }
};

TEST(DemolishableTest, FragmentsShareTheMassAndKeepTheVelocity) {
  // Either the count or the size is set in each case and the other stays 0, so both ways of
  // choosing the grid are covered.
  struct Case {
    int count;
    float size;
    int expectedFragments;
  };
  // A 2 x 1 x 1 m box: 8 wanted gives cells round(2 cbrt 4) x round(cbrt 4)^2 = 3 x 2 x 2, 2
  // wanted gives 2 x 1 x 1;
  // 0.5 m fragments give 4 x 2 x 2.
  for (const Case c : {Case{8, 0.0f, 12}, Case{2, 0.0f, 2}, Case{0, 0.5f, 16}}) {
    Fixture f;
    SceneObject& box = f.scene->CreateObject("crate");
    box.GetTransform().SetPosition({0, 5, 0});
    box.AddComponent<BoxCollider>().size = {2, 1, 1};
    auto& body = box.AddComponent<RigidBody>();
    body.mass = 6;
    body.useGravity = false;
    auto& demolishable = box.AddComponent<Demolishable>();
    demolishable.fragmentCount = c.count;
    demolishable.fragmentSize = c.size;
    f.engine.Frame();
    body.SetVelocity({3, 0, 0});
    Ref<SceneObject> original(&box);

    demolishable.Demolish();
    ASSERT_EQ(static_cast<int>(demolishable.Fragments().size()), c.expectedFragments);
    float mass = 0, volume = 0;
    for (const Ref<SceneObject>& fragment : demolishable.Fragments()) {
      auto* fragmentBody = fragment->GetComponent<RigidBody>();
      auto* collider = fragment->GetComponent<BoxCollider>();
      ASSERT_NE(fragmentBody, nullptr);
      ASSERT_NE(collider, nullptr);
      mass += fragmentBody->mass;
      // Box volumes summed over the fragments must give 2 x 1 x 1 = 2, so the pieces leave no part
      // of the crate out.
      volume += collider->size.x * collider->size.y * collider->size.z;
      EXPECT_NEAR(glm::length(fragmentBody->Velocity() - glm::vec3(3, 0, 0)), 0.0f, 1e-5);
    }
    EXPECT_NEAR(mass, 6.0f, 1e-5);
    EXPECT_NEAR(volume, 2.0f, 1e-5);
    // The crate is switched off at once, although the object itself lives until the frame ends.
    EXPECT_FALSE(box.ActiveSelf());

    f.engine.Frame();
    EXPECT_FALSE(original);  // destroyed at the end of the frame
    // The fragments fly on together at the box's speed.
    int moving = 0;
    for (RigidBody* b : f.scene->FindObjectsOfType<RigidBody>()) {
      if (std::abs(b->Velocity().x - 3) < 1e-3f) ++moving;
    }
    // Counting over the whole scene also catches a crate left behind, which would add one more
    // body moving at 3.
    EXPECT_EQ(moving, c.expectedFragments);
  }
}

TEST(DemolishableTest, SpinningBoxFragmentsMoveAsPointsOfTheBody) {
  Fixture f;
  SceneObject& box = f.scene->CreateObject("crate");
  box.AddComponent<BoxCollider>().size = {2, 2, 2};
  auto& body = box.AddComponent<RigidBody>();
  body.useGravity = false;
  auto& demolishable = box.AddComponent<Demolishable>();
  demolishable.fragmentSize = 1;
  f.engine.Frame();
  body.SetAngularVelocity({0, 2, 0});
  demolishable.Demolish();
  // A 2 m cube cut into 1 m pieces gives 2 x 2 x 2 = 8.
  ASSERT_EQ(demolishable.Fragments().size(), 8u);
  for (const Ref<SceneObject>& fragment : demolishable.Fragments()) {
    // The crate stays at the origin, so a fragment's world position is also its offset from the
    // spin axis. At (0.5, 0.5, 0.5) the expected velocity is (1, 0, -1).
    const glm::vec3 r = fragment->GetTransform().Position();
    // v = w x r for a body spinning about its centre.
    EXPECT_NEAR(glm::length(fragment->GetComponent<RigidBody>()->Velocity() - glm::cross(glm::vec3(0, 2, 0), r)), 0.0f, 1e-4);
  }
}

}  // namespace
}  // namespace airlift
