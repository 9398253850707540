/*
 * Turns a spawned bot into a ragdoll, locks the three linear axes of a joint added to its root,
 * then prints positions, velocity and kinematic state for twenty steps. The printout is the result
 * to read, since the test body states no expectations.
 */
#include <cstdio>
#include <gtest/gtest.h>
#include "engine/physics/configurable_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "game/characters/bot.h"
#include "tests/game/characters/level_fixture.h"
namespace airlift::testing {
TEST_F(LevelFixture, Scratch) {
  SceneObject& o = Spawn("templates/bot.json", {0, 3, 0});
  Bot& bot = *o.GetComponent<Bot>();
  Build();
  bot.EnableRigidbody(true);
  bot.DisableKinematicBones();
  bot.DisableOldRagdoll();
  bot.EnableRagdoll();
  harness.Step();
  auto& j = o.AddComponent<ConfigurableJoint>();
  j.xMotion = j.yMotion = j.zMotion = ConfigurableJointMotion::Locked;
  // In the object's own space: with the object unrotated and unscaled at height 3, anchorWorld
  // prints 5.5.
  j.anchor = {0, 2.5f, 0};
  for (int i = 0; i < 20; ++i) {
    harness.Step();
    const auto* main = o.GetComponent<RigidBody>();
    std::printf("%d root=%.3f anchorWorld=%.3f hips=%.3f kin=%d vel=%.3f com=%.3f\n", i, o.GetTransform().Position().y,
                o.GetTransform().TransformPoint(j.anchor).y, bot.RagdollBones()[0]->Position().y, main->isKinematic,
                main->Velocity().y, main->WorldCenterOfMass().y);
  }
}
}
