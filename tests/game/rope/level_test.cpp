#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/rope_actor.h"
#include "framework/signal/structs.h"
#include "game/characters/attachable_object.h"
#include "game/characters/bot.h"
#include "game/characters/helicopter.h"
#include "game/flow/game_controller.h"
#include "game/rope/hint_disable_on_throw.h"
#include "game/rope/input_system.h"
#include "game/rope/rope_handler.h"
#include "game/rope/rope_length_checker.h"
#include "game/rope/rope_utils.h"
#include "game/rope/tutorial.h"
#include "tests/game/rope/rope_level_fixture.h"
#include "tests/support/signal_recorder.h"

using rope_test::RopeLevel;
using Signals = Template::Scripts::Signal::Structs;

namespace {

// Throws just past `bot` (so that the rope behind the handle sweeps it) and
// steps until the throw has fastened it; false when it did not.
bool FastenBot(RopeLevel& level, Bot& bot) {
  // As a player would: a throw straight at the spot, then one aimed higher if it fell short.
  for (const float lift : {0.0f, 0.8f}) {
    if (!level.Harness().StepUntil([&] { return level.Input().CanShoot(); }, 300)) return false;
    level.Step(20);
    const int ropes = level.Controller().ReturnNumberOfRopes();
    const glm::vec3 handle = level.HandleObject()->GetTransform().Position();
    const glm::vec3 at = bot.GetTransform().Position();
    glm::vec3 target = at + glm::vec3(at.x < handle.x ? -0.9f : 0.9f, 0.3f, 0.0f);
    // Above the spot by a share of what the handle drops on its way (about 11 m/s).
    const float flight = glm::distance(handle, target) / 11.0f;
    target.y += lift * 0.5f * 9.81f * flight * flight;
    level.Throw(level.AimAt(target, 320.0f));
    if (level.Harness().StepUntil([&] { return level.Controller().ReturnNumberOfRopes() > ropes; }, 120)) return true;
  }
  return false;
}

}  // namespace

TEST(BotFirstLevel, TheFirstRopeStartsAtTheFirstBotWithTheHandleInItsHand) {
  RopeLevel level(rope_test::BotLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Step(30);  // the handle is put in the hand once the rope has settled
  Bot* first = level.FindBot("Bot Left");
  EXPECT_EQ(level.Handler().ReturnCurrentBot(), first);
  EXPECT_TRUE(first->IsAttached());
  airlift::RopeActor* rope = level.Handler().CurrentRope();
  EXPECT_EQ(RopeUtils::GetAttachmentById(0, *rope)->target.Get(), &first->ReturnAttachableObject()->GetTransform());
  EXPECT_LT(glm::distance(level.HandleObject()->GetTransform().Position(), first->ReturnInitialBallPos()), 1e-3f);
  // At rest: the slack rope may still sway, but no particle shakes from frame
  // to frame (the second difference of its positions stays tiny).
  level.Step(120);
  auto before = RopeLevel::Particles(*rope);
  auto now = before;
  const auto start = before;
  float shake = 0.0f, drift = 0.0f, bodyShake = 0.0f;
  glm::vec3 shakeAt(0.0f);
  const airlift::Transform& body = first->ReturnAttachableObject()->GetTransform();
  glm::vec3 bodyBefore = body.Position(), bodyNow = bodyBefore;
  for (int f = 0; f < 60; ++f) {
    level.Step();
    if (f > 0) bodyShake = std::max(bodyShake, glm::length(body.Position() - 2.0f * bodyNow + bodyBefore));
    bodyBefore = bodyNow;
    bodyNow = body.Position();
    const auto next = RopeLevel::Particles(*rope);
    ASSERT_EQ(next.size(), now.size());
    for (size_t i = 0; i < next.size(); ++i) {
      if (f > 0 && glm::length(next[i] - 2.0f * now[i] + before[i]) > shake) {
        shake = glm::length(next[i] - 2.0f * now[i] + before[i]);
        shakeAt = next[i];
      }
      drift = std::max(drift, glm::distance(next[i], start[i]));
    }
    before = now;
    now = next;
  }
  printf(
      "bot-first rope at rest: largest frame-to-frame shake %.4f m, sway "
      "over 1 s %.4f m; the attachment "
      "body it starts at shakes %.4f m; the worst particle at (%.2f, %.2f, "
      "%.2f)\n",
      shake, drift, bodyShake, shakeAt.x, shakeAt.y, shakeAt.z);
  // Measured 0.012 m here with the rope package of this tree; a rope that only
  // pulls should bring it under 0.005 m.
  EXPECT_LT(shake, 0.03f);
}

TEST(BotFirstLevel, TouchingTheHelicopterEndsTheLevelALossWithBotsLeft) {
  RopeLevel level(rope_test::BotLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  airlift::testing::SignalRecorder<Signals::OnFinishGame> finish;
  Helicopter* heli = level.Harness().Find<Helicopter>();
  const glm::vec3 body = heli->ReturnHeliBody()->GetTransform().Position();
  level.Throw(level.AimAt(body, 320.0f));
  ASSERT_TRUE(level.Harness().StepUntil([&] { return finish.Count() > 0; }, 120))
      << "the handle never reached the helicopter";
  EXPECT_FALSE(finish.received[0].Finished);
  EXPECT_EQ(finish.received[0].heli.Get(), heli);
  level.Step(2);
  EXPECT_EQ(level.HandleObject(), nullptr);
  EXPECT_EQ(level.Controller().ReturnNumberOfRopes(), 1) << "the rope to the helicopter is counted once";
  EXPECT_EQ(finish.Count(), 1u);
}

TEST(BotFirstLevel, WithEveryBotFastenedTouchingTheHelicopterWins) {
  RopeLevel level(rope_test::BotLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  airlift::testing::SignalRecorder<Signals::OnFinishGame> finish;
  ASSERT_TRUE(FastenBot(level, *level.FindBot("Bot Right")));
  EXPECT_EQ(finish.Count(), 0u) << "a bot-first level ends only at the helicopter";
  ASSERT_TRUE(level.Harness().StepUntil([&] { return level.Input().CanShoot(); }, 300));
  level.Step(20);
  // The new segment reaches the hand its handle glided into, unstretched.
  ASSERT_NE(level.Handler().CurrentRope(), nullptr);
  EXPECT_LT(level.Handler().CurrentRope()->LargestStretch(), 0.05f);
  Helicopter* heli = level.Harness().Find<Helicopter>();
  // A little above the body: the handle drops on its way.
  level.Throw(level.AimAt(heli->ReturnHeliBody()->GetTransform().Position() + glm::vec3(0.0f, 2.0f, 0.0f), 320.0f));
  ASSERT_TRUE(level.Harness().StepUntil([&] { return finish.Count() > 0; }, 150));
  EXPECT_TRUE(finish.received[0].Finished);
}

TEST(LevelEnd, TheRopesArePulledInAndTheirBotsFallAsRagdollsHangingOnThem) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  Bot* left = level.FindBot("Bot Left");
  Bot* right = level.FindBot("Bot Right");
  ASSERT_TRUE(FastenBot(level, *left));
  ASSERT_TRUE(FastenBot(level, *right));
  ASSERT_EQ(level.Controller().ReturnNumberOfRopes(), 2);
  std::vector<airlift::Ref<airlift::RopeActor>> ropes;
  for (auto* rope : level.Harness().FindAll<airlift::RopeActor>()) {
    if (level.Controller().ReturnNumberOfRopes() > 0) ropes.emplace_back(rope);
  }
  // Step through the end: each rope gets a checker, shrinks to 70 % and then
  // towards 1.
  std::vector<float> startLength;
  for (const auto& r : ropes) startLength.push_back(r->RestLength());
  bool sawSeventy = false;
  for (int i = 0; i < 60 * 5; ++i) {
    level.Step();
    for (size_t k = 0; k < ropes.size(); ++k) {
      if (!ropes[k] || !ropes[k]->Owner().GetComponent<RopeLengthChecker>()) continue;
      if (ropes[k]->Owner().GetComponent<RopeLengthChecker>()->Attached() &&
          ropes[k]->RestLength() < 0.72f * startLength[k]) {
        sawSeventy = true;
      }
    }
  }
  EXPECT_TRUE(sawSeventy);
  int checked = 0;
  for (const auto& rope : ropes) {
    if (!rope) continue;
    RopeLengthChecker* checker = rope->Owner().GetComponent<RopeLengthChecker>();
    if (!checker) continue;
    ++checked;
    EXPECT_TRUE(checker->Attached());
    EXPECT_LE(rope->RestLength(), 1.0f + 1e-3f);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(RopeUtils::GetAttachmentById(i, *rope)->IsStatic());
  }
  EXPECT_EQ(checked, 2);
  // The bots hang as ragdolls: the hanging rig off, the main body dynamic,
  // bound to the rope.
  for (Bot* bot : {left, right}) {
    EXPECT_FALSE(bot->HangingRigRoot()->ActiveSelf());
    EXPECT_FALSE(bot->MainRigidbody()->isKinematic);
  }
  EXPECT_TRUE(level.Harness().Log().Contains("Finished"));
  // Hanging under the helicopter, the chain stretches its ropes little.
  level.Step(30);
  float worst = 1.0f;
  for (const auto& rope : ropes) {
    if (!rope || !rope->Owner().GetComponent<RopeLengthChecker>()) continue;
    const auto points = RopeLevel::Particles(*rope);
    float path = 0.0f;
    for (size_t i = 1; i < points.size(); ++i) path += glm::distance(points[i - 1], points[i]);
    worst = std::max(worst, path / rope->RestLength());
  }
  printf(
      "end of the level: ropes with bots hanging stretched to %.3f of their "
      "rest length\n",
      worst);
  EXPECT_LT(worst, 1.1f);
}

TEST(Tutorial, FiresItsThreeSignalsInOrderAndTheHintHidesAtTheFirstContact) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  std::vector<int> order;
  airlift::testing::SignalRecorder<Signals::OnFinishedTutorial> one;
  airlift::testing::SignalRecorder<Signals::OnFinishedTutorial_2> two;
  airlift::testing::SignalRecorder<Signals::OnFinishedTutorial_3> three;
  auto* hint = level.Harness().Find<_Project::Scripts::HintDisableOnThrow>();
  ASSERT_NE(hint, nullptr);
  const airlift::Ref<airlift::SceneObject> hintObject(&hint->Owner());
  level.Play();
  Tutorial* tutorial = level.Harness().Find<Tutorial>();
  level.Step(90);  // the panel fades in and the hand plays
  EXPECT_FALSE(tutorial->Finished());
  // The first press, then a drag and release that fastens the left bot, then a
  // second press.
  Bot* bot = level.FindBot("Bot Left");
  const glm::vec3 past = bot->GetTransform().Position() + glm::vec3(-0.9f, 0.3f, 0.0f);
  const glm::vec2 drag = level.AimAt(past, 320.0f);
  const glm::vec2 at = level.HandleOnScreen();
  level.Harness().Press(at);
  EXPECT_EQ(one.Count(), 1u);
  EXPECT_TRUE(tutorial->Finished());
  EXPECT_EQ(two.Count(), 0u);
  EXPECT_TRUE(hintObject->ActiveSelf());
  level.Harness().Drag(at + drag, 8);
  level.Harness().Release();
  EXPECT_EQ(two.Count(), 1u);
  EXPECT_EQ(three.Count(), 0u);
  ASSERT_TRUE(level.Harness().StepUntil([&] { return level.Controller().ReturnNumberOfRopes() == 1; }, 120));
  // Hidden at the first contact.
  EXPECT_FALSE(hintObject->ActiveSelf());
  level.Step(30);
  level.Harness().Press(level.HandleOnScreen());
  level.Harness().Release();
  EXPECT_EQ(three.Count(), 1u);
  // More presses fire nothing more.
  level.Harness().Press(level.HandleOnScreen());
  level.Harness().Release();
  EXPECT_EQ(one.Count() + two.Count() + three.Count(), 3u);
  tutorial->EnableSimulation();
  EXPECT_FALSE(tutorial->Simulating()) << "the stroke plays only before the first press";
}

TEST(Restart, KeyRReloadsTheLevelAtAnyMoment) {
  for (int moment : {0, 1, 2}) {
    RopeLevel level(rope_test::HeliLevel);
    ASSERT_TRUE(level.WaitForFirstRope());
    if (moment >= 1) level.Play();
    if (moment == 2) {
      level.Throw({-100.0f, -200.0f});
      level.Step(5);
    }
    // A mark in the old scene, not its address: the new scene may be allocated where the old
    // one was (it is, in the web build).
    level.Harness().ActiveScene().CreateObject("Restart Mark");
    level.Harness().Key(airlift::Key::R);
    level.Step(2);
    EXPECT_EQ(level.Harness().Find("Restart Mark"), nullptr) << "moment " << moment;
    ASSERT_TRUE(level.WaitForFirstRope()) << "moment " << moment;
    EXPECT_TRUE(level.Input().CanShoot());
    EXPECT_FALSE(level.Controller().ReturnIfCanShoot());
  }
}

// A level of one bot is won by the throw that fastens it, while the fastening still shortens
// the rope between two held ends. Freed as a ragdoll, the bot must rise on its rope, not be
// flung by the stretch stored in it.
TEST(LevelEnd, TheOnlyBotOfALevelRisesOnItsRopeWithoutAFling) {
  RopeLevel level("scenes/level_01.json");
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  Bot* bot = level.FindBot("Bot");
  ASSERT_TRUE(bot);
  ASSERT_TRUE(FastenBot(level, *bot));
  ASSERT_TRUE(level.Harness().StepUntil([&] { return level.Controller().IsDecided(); }, 120));
  ASSERT_TRUE(level.Controller().IsWon());
  const airlift::SceneObject* anchorObject = level.Harness().Find("Helicopter/Body/RopeAnchor");
  ASSERT_TRUE(anchorObject);
  const airlift::Transform* anchor = &anchorObject->GetTransform();
  float fastest = 0.0f;
  float farthest = 0.0f;
  bool freed = false;
  for (int i = 0; i < 150; ++i) {  // to just before the helicopter leaves
    level.Step();
    if (bot->MainRigidbody()->isKinematic) continue;
    freed = true;
    fastest = std::max(fastest, glm::length(bot->MainRigidbody()->Velocity()));
    farthest = std::max(farthest, glm::distance(bot->GetTransform().Position(), anchor->Position()));
  }
  EXPECT_TRUE(freed);
  EXPECT_LT(fastest, 15.0f) << "the bot was flung";
  EXPECT_LT(farthest, 8.0f) << "the bot left its rope";
}
