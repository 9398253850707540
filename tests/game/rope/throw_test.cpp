#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_collider.h"
#include "engine/ui/rect_transform.h"
#include "framework/signal/structs.h"
#include "game/characters/attachable_object.h"
#include "game/characters/bot.h"
#include "game/flow/game_controller.h"
#include "game/rope/draw_trajectory.h"
#include "game/rope/input_system.h"
#include "game/rope/rope_handler.h"
#include "game/rope/rope_utils.h"
#include "tests/game/rope/rope_level_fixture.h"
#include "tests/support/signal_recorder.h"

using rope_test::RopeLevel;
using Signals = Template::Scripts::Signal::Structs;

namespace {

constexpr float MaxInput = 320.0f;  // px, config/game.json MaxInputLength

glm::vec3 HandleVelocity(RopeLevel& level) {
  return level.HandleObject()->GetComponent<airlift::RigidBody>()->Velocity();
}

}  // namespace

TEST(Aim, ArrowShowsWhileHeldAndGrowsWithTheDragThenHidesAtRelease) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  DrawTrajectory& drawer = level.Drawer();
  ASSERT_EQ(drawer.Parts().size(), 10u);
  const glm::vec2 from = level.HandleOnScreen();
  level.Harness().Press(from);
  int lastLit = 0;
  // 35 px a frame for 12 frames: the lit parts only ever grow, and stop at all
  // ten.
  for (int i = 1; i <= 12; ++i) {
    level.Harness().Drag(from + glm::vec2(-35.0f * static_cast<float>(i), 0.0f), 1);
    const int lit = drawer.LitParts();
    EXPECT_GE(lit, lastLit) << "frame " << i;
    EXPECT_EQ(lit, std::min(10, static_cast<int>(35.0f * static_cast<float>(i) / MaxInput * 10.0f))) << "frame " << i;
    lastLit = lit;
  }
  EXPECT_EQ(lastLit, 10);
  EXPECT_TRUE(drawer.Head()->Owner().ActiveSelf());
  // At the longest drag the head is twice its first size.
  EXPECT_NEAR(drawer.Head()->Size().x, drawer.InitialHeadSize().x * 2.0f, 1e-3f);
  level.Harness().Release();
  EXPECT_EQ(drawer.LitParts(), 0);
  EXPECT_FALSE(drawer.Head()->Owner().ActiveSelf());
}

TEST(Throw, HandleFliesAlongTheDragWithASpeedThatGrowsUpToTheLongestDrag) {
  struct Case {
    float drag;   // px
    float speed;  // m/s the handle leaves with, measured
  };
  std::vector<Case> cases = {{80.0f, 0}, {160.0f, 0}, {320.0f, 0}, {960.0f, 0}};
  const glm::vec2 direction = glm::normalize(glm::vec2(-0.8f, 0.6f));
  for (Case& c : cases) {
    RopeLevel level(rope_test::HeliLevel);
    ASSERT_TRUE(level.WaitForFirstRope());
    level.Play();
    const glm::vec3 start = level.HandleObject()->GetTransform().Position();
    level.Throw(direction * c.drag);
    EXPECT_FALSE(level.Input().CanShoot());
    level.Step(2);  // the handle is pushed 0.01 s after the rope, in the next
                    // physics step
    const glm::vec3 v = HandleVelocity(level);
    // Horizontal speed: gravity adds nothing to it, so it shows the push alone.
    c.speed = std::abs(v.x);
    // Along the drag (screen x, y are world x, y), before gravity has turned it
    // much.
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(v)), direction), 0.97f) << c.drag;
    const glm::vec3 moved = level.HandleObject()->GetTransform().Position() - start;
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(moved)), direction), 0.95f) << c.drag;
  }
  // Proportional to the drag up to MaxInputLength, and no faster beyond it.
  EXPECT_NEAR(cases[1].speed / cases[0].speed, 2.0f, 0.15f);
  EXPECT_NEAR(cases[2].speed / cases[1].speed, 2.0f, 0.15f);
  EXPECT_NEAR(cases[3].speed / cases[2].speed, 1.0f, 1e-4f);
  RecordProperty("fastest_throw_speed", std::to_string(cases[2].speed));
  printf(
      "horizontal throw speeds (m/s) at 80/160/320/960 px: %.2f %.2f %.2f "
      "%.2f\n",
      cases[0].speed, cases[1].speed, cases[2].speed, cases[3].speed);
}

TEST(Throw, AThrowInFlightCannotBeAimedOrThrownAgain) {
  // Two runs of the same throw; in the second the player drags and releases
  // again mid-flight. Runs are deterministic, so the flights must match.
  std::vector<glm::vec3> flights[2];
  for (int run = 0; run < 2; ++run) {
    RopeLevel level(rope_test::HeliLevel);
    ASSERT_TRUE(level.WaitForFirstRope());
    level.Play();
    level.Throw({200.0f, 250.0f});
    level.Step(3);
    ASSERT_FALSE(level.Input().CanShoot());
    if (run == 1) {
      const glm::vec2 at = level.HandleOnScreen();
      level.Harness().Press(at);
      level.Harness().Drag(at + glm::vec2(-300.0f, 0.0f), 4);
      EXPECT_EQ(level.Drawer().LitParts(), 0);
      level.Harness().Release();
    } else {
      level.Step(6);
    }
    for (int i = 0; i < 10; ++i) {
      level.Step();
      flights[run].push_back(level.HandleObject()->GetTransform().Position());
    }
    EXPECT_FALSE(level.Input().CanShoot());
  }
  for (size_t i = 0; i < flights[0].size(); ++i) EXPECT_LT(glm::distance(flights[0][i], flights[1][i]), 1e-4f) << i;
}

TEST(Throw, AMissIsReeledBackSmoothlyAfterTheWaitAndCanBeThrownAgain) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  const GameConfig& config = level.Controller().ReturnConfig();
  // Straight down between the houses: nothing to fasten, no hook to catch it.
  level.Throw({0.0f, -120.0f});
  airlift::RopeActor* rope = level.Handler().CurrentRope();
  // Until the wait is over the rope is only let out.
  const int waitFrames = static_cast<int>(config.TimeToWaitBeforeRevertHandle * 60.0f) - 2;
  float rest = rope->RestLength();
  for (int i = 0; i < waitFrames; ++i) {
    level.Step();
    EXPECT_GE(rope->RestLength(), rest - 1e-4f) << "frame " << i;
    rest = rope->RestLength();
  }
  // Then reeled in at RopeReturnSpeed percent of its length per second, frame
  // after frame.
  ASSERT_TRUE(level.Harness().StepUntil([&] { return rope->RestLength() < rest - 1e-3f; }, 10));
  const float perFrame = 1.0f - 0.01f * config.RopeReturnSpeed / 60.0f;
  float last = rope->RestLength();
  float worstHandleStep = 0.0f;
  glm::vec3 handleAt = level.HandleObject()->GetTransform().Position();
  int frames = 0;
  while (last > RopeHandler::ReturnedRopeLength + 1e-3f && frames < 300) {
    level.Step();
    ++frames;
    const float now = rope->RestLength();
    if (now > RopeHandler::ReturnedRopeLength + 1e-3f) {
      EXPECT_NEAR(now / last, perFrame, 2e-3f) << "frame " << frames;
    }
    last = now;
    const glm::vec3 p = level.HandleObject()->GetTransform().Position();
    worstHandleStep = std::max(worstHandleStep, glm::distance(p, handleAt));
    handleAt = p;
  }
  EXPECT_LE(last, RopeHandler::ReturnedRopeLength + 1e-3f);
  level.Step(12);
  // Back under the helicopter's anchor, held, and free to be thrown again.
  EXPECT_TRUE(level.Input().CanShoot());
  EXPECT_TRUE(level.HandleObject()->GetComponent<airlift::RigidBody>()->isKinematic);
  // No bot holds it yet: it hangs 1.5 m below the rope's start on the
  // helicopter.
  const airlift::ParticleAttachment* start = RopeUtils::GetAttachmentById(0, *rope);
  EXPECT_LT(glm::distance(level.HandleObject()->GetTransform().Position(),
                          start->target->Position() - glm::vec3(0.0f, RopeHandler::HeliDrop, 0.0f)),
            0.3f);  // the helicopter bobs while the handle glides there
  EXPECT_NEAR(rope->RestLength(), RopeHandler::ReturnedRopeLength, 1e-3f);
  printf("reel-in: %d frames, largest handle step %.3f m\n", frames, worstHandleStep);
  EXPECT_LT(worstHandleStep, 0.5f);
  level.Throw({-100.0f, -100.0f});
  EXPECT_FALSE(level.Input().CanShoot());
}

TEST(Throw, PressesBeforePlayDoNothing) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  airlift::testing::SignalRecorder<Signals::OnFinishedTutorial> first;
  level.Throw({-200.0f, -100.0f});
  level.Step(3);
  EXPECT_TRUE(level.Input().CanShoot());
  EXPECT_EQ(first.Count(), 0u);
  EXPECT_TRUE(level.HandleObject()->GetComponent<airlift::RigidBody>()->isKinematic);
  // A release with no press, two presses: nothing breaks, nothing is thrown.
  level.Play();
  level.Harness().Release();
  level.Step(2);
  EXPECT_TRUE(level.Input().CanShoot());
}

// The rope pays out behind the flying handle: each frame new particles come in beside the
// rope's start as slack, none of its elements longer than its rest. The slack the held rope
// hung in straightens behind the handle in the first frames, its middle briefly outrunning
// the handle; after that no particle is faster than the handle was thrown.
TEST(Throw, TheRopePaysOutBehindTheHandleWithNoElementStretched) {
  struct Case {
    const char* scene;
    glm::vec2 drag;  // px
  };
  const Case cases[] = {
      {rope_test::HeliLevel, glm::normalize(glm::vec2(-0.8f, 0.6f)) * 320.0f},
      {rope_test::HeliLevel, glm::vec2(300.0f, 40.0f)},
      {rope_test::HeliLevel, glm::vec2(-60.0f, -250.0f)},
      {rope_test::BotLevel, glm::normalize(glm::vec2(0.8f, 0.6f)) * 320.0f},
      {rope_test::BotLevel, glm::vec2(-200.0f, 200.0f)},
  };
  constexpr int StraightenFrames = 10;  // a sixth of a second
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " drag " + std::to_string(c.drag.x) + ", " + std::to_string(c.drag.y));
    RopeLevel level(c.scene);
    ASSERT_TRUE(level.WaitForFirstRope());
    level.Play();
    airlift::RopeActor* rope = level.Handler().CurrentRope();
    ASSERT_NE(rope, nullptr);
    const float before = rope->RestLength();
    level.Throw(c.drag);
    rope_test::RopeMotion motion;
    float handleSpeed = 0.0f, laterFastest = 0.0f;
    for (int f = 0; f < 30 && level.Handler().CurrentRope() == rope; ++f) {
      level.Step();
      motion.Read(*rope, 1.0f / 60.0f);
      const float handle = glm::length(HandleVelocity(level));
      handleSpeed = std::max(handleSpeed, handle);
      if (f >= StraightenFrames) {
        EXPECT_LT(motion.lastFastest, handleSpeed + 2.0f) << "frame " << f;
        laterFastest = std::max(laterFastest, motion.lastFastest);
      }
    }
    ASSERT_GT(rope->RestLength(), before + 1.0f) << "the rope paid out";
    EXPECT_LT(motion.stretch, 0.05f);
    EXPECT_LT(motion.fastest, 2.0f * handleSpeed) << "handle " << handleSpeed;
    printf("%s: handle %.1f m/s, fastest particle %.1f m/s (%.1f after %d frames), stretch %.3f\n", c.scene,
           handleSpeed, motion.fastest, laterFastest, StraightenFrames, motion.stretch);
  }
}

// A level whose rope starts at a bot builds it to where the scene put the handle, then brings
// the handle into the bot's hand, a metre away here: glided there, the rope's end on it is
// carried and its hanging loop swings, where a jump in one frame whipped it at 70 m/s.
TEST(Throw, TheFirstRopeOfABotIsCalmWhileTheHandleGoesIntoTheHand) {
  RopeLevel level(rope_test::BotLevel);
  rope_test::RopeMotion motion;
  airlift::RopeActor* rope = nullptr;
  float handleSpeed = 0.0f;
  for (int f = 0; f < 60; ++f) {
    const glm::vec3 handleWas = level.HandleObject()->GetTransform().Position();
    level.Step();
    handleSpeed = std::max(handleSpeed, glm::distance(level.HandleObject()->GetTransform().Position(), handleWas) * 60.0f);
    if (level.Handler().CurrentRope() != rope) {
      rope = level.Handler().CurrentRope();
      motion = {};
    }
    if (rope != nullptr) motion.Read(*rope, 1.0f / 60.0f);
  }
  ASSERT_NE(rope, nullptr);
  Bot* bot = level.Handler().ReturnCurrentBot();
  ASSERT_NE(bot, nullptr);
  EXPECT_LT(glm::distance(level.HandleObject()->GetTransform().Position(), bot->ReturnInitialBallPos()), 0.05f);
  EXPECT_LT(handleSpeed, 10.0f);
  EXPECT_LT(motion.fastest, 15.0f);
  EXPECT_LT(motion.stretch, 0.05f);
  printf("first rope: handle %.1f m/s, fastest particle %.1f m/s, stretch %.3f\n", handleSpeed, motion.fastest,
         motion.stretch);
}
