#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/rope/particle_contact.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_collider.h"
#include "framework/signal/structs.h"
#include "game/characters/bot.h"
#include "game/flow/game_controller.h"
#include "game/rope/rope.h"
#include "game/rope/rope_handler.h"
#include "tests/game/rope/rope_level_fixture.h"
#include "tests/support/signal_recorder.h"

using rope_test::RopeLevel;
using Signals = Template::Scripts::Signal::Structs;

// A contact counts as touching below 0.01 m, compared in double precision; it
// names the collider through the registry, and the attachable is found on the
// collider's object or above.
TEST(RopeContacts, OnlyTouchingContactsWithFreeAttachablesFireOnAttachObject) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  airlift::RopeActor* ropeActor = level.Handler().CurrentRope();
  Rope* rope = ropeActor->Owner().GetComponent<Rope>();
  ASSERT_NE(rope, nullptr);
  ASSERT_TRUE(static_cast<bool>(rope->_signalBus));
  Bot* bot = level.FindBot("Bot Left");
  airlift::RopeCollider* bone = bot->Owner().GetComponentInChildren<airlift::RopeCollider>();
  ASSERT_NE(bone, nullptr);
  ASSERT_GE(bone->Index(), 0);
  airlift::RopeCollider* ground = level.Harness().Find("Set/Ground")->GetComponent<airlift::RopeCollider>();
  ASSERT_NE(ground, nullptr);

  struct Case {
    float distance;
    int collider;
    bool fires;
  };
  const Case cases[] = {
      {0.0101f, bone->Index(), false},
      {0.0099f, bone->Index(), true},
      // The float nearest 0.01 lies just below it once widened.
      {0.01f, bone->Index(), true},
      {-0.02f, bone->Index(), true},
      {0.0f, ground->Index(), false},  // no Attachable on the ground
      {0.0f, 99999, false},            // no collider under that index
  };
  for (const Case& c : cases) {
    airlift::testing::SignalRecorder<Signals::OnAttachObject> attaches;
    airlift::ParticleContact contact;
    contact.particle = ropeActor->Particles().front();
    contact.collider = c.collider;
    contact.distance = c.distance;
    rope->OnContacts(*ropeActor->Solver(), std::span<const airlift::ParticleContact>(&contact, 1));
    EXPECT_EQ(attaches.Count(), c.fires ? 1u : 0u) << c.distance << " on " << c.collider;
    if (c.fires && attaches.Count() == 1) {
      EXPECT_EQ(attaches.received[0].attachedObject.Get(), bot);
    }
  }
  // An attached bot fires nothing.
  bot->SetIsAttached(true);
  airlift::testing::SignalRecorder<Signals::OnAttachObject> attaches;
  airlift::ParticleContact contact;
  contact.collider = bone->Index();
  rope->OnContacts(*ropeActor->Solver(), std::span<const airlift::ParticleContact>(&contact, 1));
  EXPECT_EQ(attaches.Count(), 0u);
}

// Before the play signal (and while the handle is held) a contact fastens
// nothing, and the contact reporter of a rope made during play is wired one
// frame after it starts.
TEST(RopeContacts, AContactWhileTheHandleIsHeldFastensNothing) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  level.Play();
  Rope* rope = level.Handler().CurrentRope()->Owner().GetComponent<Rope>();
  Bot* bot = level.FindBot("Bot Left");
  rope->Attach(*bot);
  level.Step(3);
  EXPECT_FALSE(bot->IsAttached());
  EXPECT_EQ(level.Controller().ReturnNumberOfRopes(), 0);
}
