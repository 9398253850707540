// The preview level as a whole: it loads without a complaint, plays, and ends the way a level
// ends: the helicopter leaves, the unattached bots drop, the set collapses and the effect plays.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/rigid_body.h"
#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"
#include "game/characters/bot.h"
#include "game/characters/helicopter.h"
#include "game/level_objects/moving_script.h"
#include "game/level_objects/scene_destroy.h"
#include "tests/support/scene_harness.h"

namespace airlift::testing {
namespace {

using Template::Scripts::Signal::SignalBus;
using Template::Scripts::Signal::Structs;

// Plays the whole preview scene from loading to the end of the level, without the code-built
// fixture of the other tests. It records the starting state after two seconds, fires the finish
// signal on the scene's own bus, then steps seven seconds while watching each frame for broken
// physics. The final state is compared with what was recorded.
TEST(PreviewLevel, LoadsPlaysAndEndsLikeALevel) {
  SceneHarness harness;
  ASSERT_TRUE(harness.Load("scenes/rescue_preview.json"));
  for (const auto& line : harness.Log().Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  harness.StepSeconds(2.0);
  ASSERT_EQ(harness.FindAll<Bot>().size(), 3u);
  auto* heli = harness.Find<Helicopter>();
  ASSERT_NE(heli, nullptr);
  const glm::vec3 heliStart = heli->GetTransform().Position();
  auto* mover = harness.Find<MovingScript>();
  ASSERT_NE(mover, nullptr);
  EXPECT_TRUE(mover->IsMoving());

  // Where each bot stands, and its ragdoll's hips, to see that the fall stays a fall.
  std::vector<std::pair<glm::vec3, Ref<Transform>>> stands;
  // The hips are kept by reference and the position by value, because by the end no Bot is left to
  // ask.
  for (Bot* bot : harness.FindAll<Bot>()) stands.emplace_back(bot->GetTransform().Position(), bot->RagdollBones()[0]);
  SignalBus* bus = nullptr;
  for (const auto& entry : harness.Find<Template::Scripts::DI::MonoDI>()->InjectionList()) {
    if (auto* b = dynamic_cast<SignalBus*>(entry.Get())) bus = b;
  }
  ASSERT_NE(bus, nullptr);
  bus->Fire(Structs::OnFinishGame{nullptr, true, 0});
  auto* effect = harness.Find<ParticleEffect>();
  // Collected over all frames, since the effect may have stopped again by the last one.
  bool played = false;
  // The helicopter leaves three seconds after the signal, which leaves about four to cover the 20
  // units checked below.
  for (int frame = 0; frame < 60 * 7; ++frame) {
    harness.Step();
    played |= effect->IsPlaying();
    // Searched anew each frame, so bodies that appear or vanish during the collapse are handled.
    for (auto* body : harness.FindAll<RigidBody>()) {
      const glm::vec3 p = body->GetTransform().Position();
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << body->Owner().PathName();
      EXPECT_GT(p.y, -1.0f) << body->Owner().PathName() << " fell through the ground";
    }
  }
  EXPECT_TRUE(played);
  for (const auto& [stood, hips] : stands) {
    ASSERT_TRUE(hips);
    const glm::vec3 d = hips->Position() - stood;
    // Only the horizontal distance counts; the height of the fall does not.
    EXPECT_LT(glm::length(glm::vec2(d.x, d.z)), 2.5f) << "a dropped bot flew off";
  }
  EXPECT_TRUE(harness.FindAll<Bot>().empty()) << "every unattached bot dropped";
  EXPECT_FALSE(mover->IsMoving());
  EXPECT_GT(glm::distance(heli->GetTransform().Position(), heliStart), 20.0f);
  for (const auto& piece : harness.Find<SceneDestroy>()->ObjectsToExplode()) EXPECT_FALSE(piece->isKinematic);
}

}  // namespace
}  // namespace airlift::testing
