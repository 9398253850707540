#include "game/rope/hook.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/rope_actor.h"
#include "game/flow/game_controller.h"
#include "game/rope/input_system.h"
#include "game/rope/rope_handler.h"
#include "tests/game/rope/rope_level_fixture.h"

using rope_test::RopeLevel;

TEST(Hook, CatchesTheHandleHoldsItWhileTheRopeIsReeledInDragsItsObjectThenLetsGo) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  Hook* hook = level.Harness().Find<Hook>();
  ASSERT_NE(hook, nullptr);
  airlift::RigidBody* crate = hook->Body();
  ASSERT_NE(crate, nullptr);
  const glm::vec3 crateAt = crate->Owner().GetTransform().Position();
  level.Throw(level.AimAt(hook->GetTransform().Position() + glm::vec3(0.0f, 0.6f, 0.0f), 320.0f));
  ASSERT_TRUE(level.Harness().StepUntil([&] { return level.Handler().ReturnIfAttachedHook(); }, 90))
      << "the handle never entered the hook";
  EXPECT_TRUE(hook->_wasAttached);
  ASSERT_NE(hook->Joint(), nullptr);
  EXPECT_EQ(hook->Joint()->connectedBody.Get(), level.HandleObject()->GetComponent<airlift::RigidBody>());
  EXPECT_TRUE(level.HandleObject()->GetComponent<airlift::Collider>()->isTrigger);
  EXPECT_FALSE(level.Handler().CanAttachRope());

  // Held for BoxAttachTime while the rope is reeled in, or until the rope is
  // in, whichever comes first: the rope shortens every frame and the crate is
  // dragged off its shelf.
  const float hold = level.Controller().ReturnConfig().BoxAttachTime;
  airlift::RopeActor* rope = level.Handler().CurrentRope();
  float last = rope->RestLength();
  const int holdFrames = static_cast<int>(hold * 60.0f);
  int frames = 0;
  for (; hook->Joint() && frames < holdFrames + 5; ++frames) {
    level.Step();
    if (hook->Joint() && rope->RestLength() > RopeHandler::ReturnedRopeLength + 1e-3f) {
      EXPECT_LT(rope->RestLength(), last) << "frame " << frames;
    }
    last = rope->RestLength();
  }
  const bool reeledIn = rope->RestLength() <= RopeHandler::ReturnedRopeLength + 1e-3f;
  EXPECT_TRUE(frames >= holdFrames - 2 || reeledIn) << "let go after " << frames << " frames";
  EXPECT_LE(frames, holdFrames + 2);
  const float dragged = glm::distance(crate->Owner().GetTransform().Position(), crateAt);
  printf("hook: held %d frames (%s), crate dragged %.2f m\n", frames, reeledIn ? "rope reeled in" : "time up", dragged);
  EXPECT_GT(dragged, 0.3f);
  EXPECT_EQ(hook->Joint(), nullptr);
  EXPECT_FALSE(level.HandleObject()->GetComponent<airlift::Collider>()->isTrigger);
  if (reeledIn) {
    // The grab was stopped by the handle's return: the hook is free at once.
    EXPECT_FALSE(hook->_wasAttached);
  } else {
    // Let go: the hook stays closed to the handle for 0.5 s more.
    EXPECT_TRUE(hook->_wasAttached);
    level.Harness().StepSeconds(RopeHandler::HookReleaseTime + 0.05);
    EXPECT_FALSE(hook->_wasAttached);
  }
  // The reel-in brings the handle back to be thrown again.
  EXPECT_TRUE(level.Harness().StepUntil([&] { return level.Input().CanShoot(); }, 300));
}

TEST(Hook, AttachTwiceKeepsOneJointAndLetGoOfAFreeHookOnlyClearsTheFlag) {
  RopeLevel level(rope_test::HeliLevel);
  Hook* hook = level.Harness().Find<Hook>();
  hook->Attach(true);
  hook->Attach(true);
  level.Step();
  EXPECT_EQ(hook->Body()->Owner().GetComponents<airlift::FixedJoint>().size(), 1u);
  hook->Attach(false);
  level.Step();
  EXPECT_EQ(hook->Joint(), nullptr);
  hook->_wasAttached = true;
  hook->Attach(false);
  EXPECT_FALSE(hook->_wasAttached);
}
