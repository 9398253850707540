#include <memory>

#include <gtest/gtest.h>

#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using test::PhysicsScene;

using airlift::testing::kG;

// A box sliding on a level floor decelerates at mu g (Coulomb friction).
TEST(PhysicsMaterialTest, RemovedMaterialFallsBackToTheDefaultFriction) {
  PhysicsScene s;
  auto ice = std::make_shared<PhysicsMaterial>();
  ice->friction = 0;
  BoxCollider& floor = s.Ground();
  floor.material = ice;
  RigidBody& box = s.DynamicBox("box", {0, 0.5f, 0});
  box.Owner().GetComponent<BoxCollider>()->material = ice;
  s.Frames(10);  // settle
  box.SetVelocity({4, 0, 0});
  s.Frames(20);
  EXPECT_NEAR(box.Velocity().x, 4.0f, 0.01f);  // frictionless

  floor.material = nullptr;
  box.Owner().GetComponent<BoxCollider>()->material = nullptr;
  s.Frames(2);  // new contact points pick the change up
  const float before = box.Velocity().x;
  s.Frames(12);
  const float deceleration = (before - box.Velocity().x) / (12 * s.Dt());
  EXPECT_NEAR(deceleration, PhysicsMaterial::kDefaultFriction * kG, 0.05f * PhysicsMaterial::kDefaultFriction * kG);
}

// Restitution e sends a ball dropped from h back up to e^2 h; the default bounciness is 0.
TEST(PhysicsMaterialTest, RemovedMaterialFallsBackToTheDefaultBounce) {
  PhysicsScene s;
  auto rubber = std::make_shared<PhysicsMaterial>();
  rubber->bounciness = 1;
  rubber->bounceCombine = PhysicsMaterialCombine::Maximum;
  s.Ground();
  RigidBody& ball = s.DynamicSphere("ball", {0, 2.5f, 0}, 0.5f);
  auto* collider = ball.Owner().GetComponent<Collider>();
  collider->material = rubber;
  auto apexAfterBounce = [&] {
    float apex = -1;
    bool bounced = false;
    for (int i = 0; i < 120; ++i) {
      s.Frames(1);
      if (ball.Velocity().y > 0) bounced = true;
      if (bounced) apex = std::max(apex, ball.GetTransform().Position().y - 0.5f);
    }
    return apex;
  };
  EXPECT_GT(apexAfterBounce(), 0.85f * 2.0f);
  collider->material = nullptr;
  ball.GetTransform().SetPosition({0, 2.5f, 0});
  ball.SetVelocity({0, 0, 0});
  EXPECT_LT(apexAfterBounce(), 0.05f);
}

}  // namespace
}  // namespace airlift
