#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_collider.h"
#include "framework/signal/structs.h"
#include "game/characters/attachable_object.h"
#include "game/characters/bot.h"
#include "game/flow/game_controller.h"
#include "game/rope/input_system.h"
#include "game/rope/rope.h"
#include "game/rope/rope_handler.h"
#include "game/rope/rope_utils.h"
#include "tests/game/rope/rope_level_fixture.h"
#include "tests/support/signal_recorder.h"

using rope_test::RopeLevel;
using Signals = Template::Scripts::Signal::Structs;

namespace {

// How deep the deepest particle of `rope` is inside the box [lo, hi] (0 when
// none is).
float Penetration(const airlift::RopeActor& rope, const glm::vec3& lo, const glm::vec3& hi) {
  float deepest = 0.0f;
  for (const glm::vec3& p : RopeLevel::Particles(rope)) {
    if (glm::any(glm::lessThan(p, lo)) || glm::any(glm::greaterThan(p, hi))) continue;
    const glm::vec3 depth = glm::min(p - lo, hi - p);
    deepest = std::max(deepest, std::min({depth.x, depth.y, depth.z}));
  }
  return deepest;
}

glm::vec3 EndOf(const airlift::RopeActor& rope) {
  return rope.Solver()->ToWorld(rope.ParticlePosition(rope.GroupParticle(1)));
}

}  // namespace

TEST(Fasten, TheFlyingRopeFastensTheBotItTouchesWithoutAJump) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  Bot* bot = level.FindBot("Bot Left");
  ASSERT_NE(bot, nullptr);
  airlift::testing::SignalRecorder<Signals::OnAttachObject> attaches;
  const airlift::Ref<airlift::RopeActor> first(level.Handler().CurrentRope());
  const glm::vec3 botAt = bot->GetTransform().Position();
  level.Throw(rope_test::AimAt(level, bot->GetTransform().Position() + glm::vec3(-0.9f, 0.3f, 0.0f), 320.0f));
  // Through the contact frame by frame: the old rope's end and the handle move
  // on smoothly.
  float contactStep = 0.0f, flightStep = 0.0f;
  glm::vec3 endBefore = EndOf(*first), handleBefore = level.HandleObject()->GetTransform().Position();
  int frame = 0;
  float intoRoof = 0.0f;
  // The left house: 2.4 x 3 x 2.4 m about (-2.6, 1.5, 0).
  const glm::vec3 houseLo(-3.8f, 0.0f, -1.2f), houseHi(-1.4f, 3.0f, 1.2f);
  for (; frame < 120 && level.Controller().ReturnNumberOfRopes() == 0; ++frame) {
    level.Step();
    intoRoof = std::max(intoRoof, Penetration(*first, houseLo, houseHi));
    const glm::vec3 e = EndOf(*first), h = level.HandleObject()->GetTransform().Position();
    flightStep = std::max(flightStep, glm::distance(h, handleBefore));
    contactStep = glm::distance(e, endBefore);
    endBefore = e;
    handleBefore = h;
  }
  ASSERT_EQ(level.Controller().ReturnNumberOfRopes(), 1) << "the throw never fastened the bot";
  printf(
      "contact after %d frames: handle's largest step in flight %.3f m, "
      "rope end's step at the contact %.3f m\n",
      frame, flightStep, contactStep);
  EXPECT_LT(contactStep, 0.6f);
  printf("fastest throw: deepest rope particle inside the house %.3f m\n", intoRoof);
  EXPECT_LT(intoRoof, 0.05f);

  // Pinned, held, counted.
  EXPECT_TRUE(bot->IsAttached());
  EXPECT_EQ(level.Handler().ReturnCurrentBot(), bot);
  EXPECT_EQ(level.HandleObject()->GetTransform().Parent(), bot->ReturnHand());
  EXPECT_TRUE(level.Input().CanShoot());
  size_t forBot = 0;
  for (const auto& s : attaches.received) forBot += s.attachedObject.Get() == bot ? 1 : 0;
  EXPECT_EQ(forBot, 1u);
  EXPECT_EQ(first->Owner().GetComponent<Rope>(), nullptr) << "the fastened rope still reports contacts";

  // The motion from the contact on: the handle glides into the hand, the end of
  // the old rope and the bot do not jump.
  float handleStep = 0.0f, ropeEndStep = 0.0f, botMove = 0.0f;
  glm::vec3 handleWas = level.HandleObject()->GetTransform().Position();
  glm::vec3 endWas = EndOf(*first);
  airlift::RopeActor* segment = nullptr;
  for (int i = 0; i < 40; ++i) {
    level.Step();
    const glm::vec3 h = level.HandleObject()->GetTransform().Position();
    handleStep = std::max(handleStep, glm::distance(h, handleWas));
    handleWas = h;
    const glm::vec3 e = EndOf(*first);
    ropeEndStep = std::max(ropeEndStep, glm::distance(e, endWas));
    endWas = e;
    botMove = std::max(botMove, glm::distance(bot->GetTransform().Position(), botAt));
    if (!segment && level.Handler().CurrentRope() != first.Get()) segment = level.Handler().CurrentRope();
  }
  printf(
      "fastening: largest handle step %.3f m, old rope end step %.3f m, bot "
      "moved %.4f m\n",
      handleStep, ropeEndStep, botMove);
  EXPECT_LT(handleStep, 0.6f);
  EXPECT_LT(ropeEndStep, 0.6f);
  EXPECT_LT(botMove, 1e-3f);

  // The old rope ends pinned to the bot's attachment body; a new segment runs
  // from there to the handle in the bot's hand, wired through the bootstrap.
  airlift::ParticleAttachment* end = RopeUtils::GetAttachmentById(1, *first);
  ASSERT_NE(end, nullptr);
  // On the attachment body (through the point its end glided in on).
  EXPECT_EQ(end->target->Owner().GetComponentInParent<AttachableObject>(), bot->ReturnAttachableObject());
  EXPECT_TRUE(end->IsStatic());
  EXPECT_LT(glm::distance(EndOf(*first), bot->ReturnAttachableObject()->GetTransform().Position()), 0.05f);
  ASSERT_NE(segment, nullptr) << "no new segment";
  EXPECT_NE(segment->Solver(), first->Solver());
  airlift::ParticleAttachment* start = RopeUtils::GetAttachmentById(0, *segment);
  EXPECT_EQ(start->target.Get(), &bot->ReturnAttachableObject()->GetTransform());
  EXPECT_EQ(RopeUtils::GetAttachmentById(1, *segment)->target.Get(), &level.HandleObject()->GetTransform());
  Rope* contacts = segment->Owner().GetComponent<Rope>();
  ASSERT_NE(contacts, nullptr);
  EXPECT_TRUE(static_cast<bool>(contacts->_signalBus)) << "the new segment was not injected";
  // The bot no longer touches rope particles.
  for (airlift::RopeCollider* collider : bot->Owner().GetComponentsInChildren<airlift::RopeCollider>(true)) {
    EXPECT_EQ(collider->phase, 1) << collider->Owner().name;
  }
  // At rest in the hand: no jitter of the handle or of the new segment's end.
  const glm::vec3 restAt = level.HandleObject()->GetTransform().Position();
  const glm::vec3 segmentEnd = EndOf(*segment);
  float jitter = 0.0f, endJitter = 0.0f, heldStretch = 0.0f;
  for (int i = 0; i < 60; ++i) {
    level.Step();
    jitter = std::max(jitter, glm::distance(level.HandleObject()->GetTransform().Position(), restAt));
    endJitter = std::max(endJitter, glm::distance(EndOf(*segment), segmentEnd));
    heldStretch = std::max(heldStretch, segment->LargestStretch());
  }
  // The segment reaches the hand: held straight and stretched, it would snap onto the handle
  // when thrown.
  EXPECT_LT(heldStretch, 0.05f);
  printf(
      "at rest in the hand: handle moved %.4f m, rope end moved %.4f m over "
      "1 s\n",
      jitter, endJitter);
  EXPECT_LT(jitter, 1e-3f);
  EXPECT_LT(endJitter, 0.02f);

  // Thrown from the hand, the segment comes out behind the handle without a snap.
  level.Throw({250.0f, 150.0f});
  rope_test::RopeMotion motion;
  float handleSpeed = 0.0f;
  for (int f = 0; f < 20 && level.Handler().CurrentRope() == segment; ++f) {
    level.Step();
    motion.Read(*segment, 1.0f / 60.0f);
    handleSpeed = std::max(handleSpeed, glm::length(level.HandleObject()->GetComponent<airlift::RigidBody>()->Velocity()));
  }
  printf("thrown from the hand: handle %.1f m/s, fastest particle %.1f m/s, stretch %.3f (held %.3f)\n",
         handleSpeed, motion.fastest, motion.stretch, heldStretch);
  EXPECT_GT(handleSpeed, 5.0f);
  EXPECT_LT(motion.fastest, 2.0f * handleSpeed);
  EXPECT_LT(motion.stretch, 0.05f);
}

TEST(Fasten, AHelicopterLevelIsWonWhenItsLastBotIsFastened) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  airlift::testing::SignalRecorder<Signals::OnFinishGame> finish;
  for (const char* name : {"Bot Left", "Bot Right"}) {
    Bot* bot = level.FindBot(name);
    ASSERT_TRUE(level.Harness().StepUntil([&] { return level.Input().CanShoot(); }, 300));
    level.Step(20);
    const int ropes = level.Controller().ReturnNumberOfRopes();
    // Just past the bot, so that the rope behind the handle sweeps it.
    const glm::vec3 at = bot->GetTransform().Position();
    const float away = at.x < level.HandleObject()->GetTransform().Position().x ? -0.9f : 0.9f;
    level.Throw(rope_test::AimAt(level, at + glm::vec3(away, 0.3f, 0.0f), 320.0f));
    ASSERT_TRUE(level.Harness().StepUntil([&] { return level.Controller().ReturnNumberOfRopes() > ropes; }, 120))
        << name << " was not fastened";
    if (finish.Count() == 0) {
      EXPECT_STREQ(name, "Bot Left");
    }
  }
  level.Step(3);
  ASSERT_EQ(finish.Count(), 1u);
  EXPECT_TRUE(finish.received[0].Finished);
  EXPECT_EQ(level.HandleObject(), nullptr) << "the handle stays after the level is decided";
}
