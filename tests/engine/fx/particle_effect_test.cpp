/*
 * Drives a ParticleEffect and checks how many particles live, for how long and where they go. Most
 * tests set the public fields, call Play and step the engine frame by frame at 60 frames a second,
 * so frame counts translate directly into seconds. Long lifetimes are used where only emission is
 * being counted, so that no particle dies in between. The last two tests cover how the fields are
 * written back as JSON.
 */
#include "engine/fx/particle_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "tests/support/field_round_trip.h"

namespace airlift {
namespace {

class ParticleTest : public ::testing::Test {
 protected:
  ParticleTest() : scene(engine.Scenes().CreateScene("t")) {
    SceneObject& object = scene.CreateObject("Fx");
    object.GetTransform().SetPosition({0, 2, 0});
    effect = &object.AddComponent<ParticleEffect>();
    effect->Stop(true);  // woke with playOnAwake; each test configures and plays
    // A fixed seed makes the random start values the same on each run, so the statistical checks
    // below cannot fail now and then.
    effect->Reseed(7);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame();
  }

  Engine engine;
  Scene& scene;
  ParticleEffect* effect = nullptr;
};

// rate r over t seconds emits floor(r t) particles; bursts add theirs at their times.
TEST_F(ParticleTest, RateAndBurstsEmitTheirCounts) {
  effect->rateOverTime = 10.0f;
  effect->startLifetime = ParticleRange::Constant(10.0f);
  // The bursts are listed out of time order on purpose: the one at 0 must still fire first.
  effect->bursts = {{0.5f, 7}, {0.0f, 5}};
  effect->Play();
  Frames(1);
  // One frame at 10 a second is worth only 0.17 of a particle, so the 5 all come from the burst at
  // time 0.
  EXPECT_EQ(effect->ParticleCount(), 5);
  Frames(29);  // 0.5 s
  EXPECT_EQ(effect->ParticleCount(), 5 + 5 + 7);
  Frames(30);  // 1 s
  EXPECT_EQ(effect->ParticleCount(), 5 + 10 + 7);
}

TEST_F(ParticleTest, LoopingRepeatsBurstsEachCycle) {
  effect->duration = 1.0f;
  effect->rateOverTime = 0.0f;
  effect->startLifetime = ParticleRange::Constant(10.0f);
  effect->bursts = {{0.0f, 3}};
  effect->Play();
  // 150 frames are 2.5 s, so three cycles have begun and each has added 3 particles.
  Frames(150);  // bursts at 0, 1 and 2 s
  EXPECT_EQ(effect->ParticleCount(), 9);
}

TEST_F(ParticleTest, ConstantLifetimeEndsParticles) {
  effect->rateOverTime = 0.0f;
  effect->startLifetime = ParticleRange::Constant(0.5f);
  effect->looping = false;
  effect->duration = 0.1f;
  effect->bursts = {{0.0f, 20}};
  effect->Play();
  // 29 frames are 0.483 s and 31 are 0.517 s. Frame 30 falls exactly on the lifetime of 0.5 s,
  // where rounding could decide either way, so it is not checked.
  Frames(29);
  EXPECT_EQ(effect->ParticleCount(), 20);
  // The cycle of 0.1 s ended long ago, yet the effect counts as playing while particles are alive.
  EXPECT_TRUE(effect->IsPlaying());
  Frames(2);
  EXPECT_EQ(effect->ParticleCount(), 0);
  EXPECT_FALSE(effect->IsPlaying());  // non-looping cycle over and every particle gone
}

TEST_F(ParticleTest, RandomLifetimeBetweenTwoConstants) {
  effect->rateOverTime = 0.0f;
  effect->startLifetime = ParticleRange::Between(0.2f, 0.8f);
  effect->bursts = {{0.0f, 400}};
  effect->Play();
  Frames(1);
  const auto lifetimes = effect->Lifetimes();
  ASSERT_EQ(lifetimes.size(), 400u);
  const auto [lo, hi] = std::minmax_element(lifetimes.begin(), lifetimes.end());
  EXPECT_GE(*lo, 0.2f);
  EXPECT_LE(*hi, 0.8f);
  // These two bounds show that the values really spread over the range: a constant lifetime would
  // pass the two checks above but not both of these.
  EXPECT_LT(*lo, 0.25f);
  EXPECT_GT(*hi, 0.75f);
  // Uniform on [0.2, 0.8]: mean 0.5, standard error 0.6 / sqrt(12 * 400) ~ 0.009.
  const float mean = std::accumulate(lifetimes.begin(), lifetimes.end(), 0.0f) / lifetimes.size();
  // The tolerance is more than four standard errors wide.
  EXPECT_NEAR(mean, 0.5f, 0.04f);
  // 61 frames in all are just over 1 s, beyond the longest lifetime of 0.8 s.
  Frames(60);
  EXPECT_EQ(effect->ParticleCount(), 0);
}

// With a zero cone, speed v straight up and gravity modifier 1, semi-implicit Euler after n
// steps of h gives y = y0 + v n h - g h^2 n (n + 1) / 2.
TEST_F(ParticleTest, ParticlesFlyUnderGravity) {
  effect->rateOverTime = 0.0f;
  effect->coneAngle = 0.0f;
  effect->startSpeed = ParticleRange::Constant(3.0f);
  effect->gravityModifier = 1.0f;
  effect->startLifetime = ParticleRange::Constant(10.0f);
  // Emit works without Play, and the engine's frames still move the particle.
  effect->Emit(1);
  const int n = 30;
  Frames(n);
  const double h = 1.0 / 60.0;
  // With n = 30 this is 2 + 1.5 - 1.267 = 2.233. The exact parabola would give 2.274, far outside
  // the tolerance, so the test also fixes the order of integration: velocity first, then position.
  const double expected = 2.0 + 3.0 * n * h - 9.81 * h * h * n * (n + 1) / 2.0;
  EXPECT_NEAR(effect->Positions()[0].y, expected, 1e-4);
  EXPECT_NEAR(effect->Positions()[0].x, 0.0f, 1e-6f);
}

TEST_F(ParticleTest, StartValuesAndCapacity) {
  effect->maxParticles = 50;
  effect->rateOverTime = 0.0f;
  effect->startSize = ParticleRange::Constant(0.25f);
  effect->startColor = Color{1, 0, 0, 1};
  effect->startLifetime = ParticleRange::Constant(10.0f);
  // 80 are asked for with room for 50; the surplus is dropped and the arrays hold one entry for
  // each live particle.
  effect->bursts = {{0.0f, 80}};
  effect->Play();
  Frames(1);
  EXPECT_EQ(effect->ParticleCount(), 50);
  EXPECT_EQ(effect->Sizes().size(), 50u);
  EXPECT_EQ(effect->Sizes()[10], 0.25f);
  EXPECT_EQ(effect->Colors()[10], (Color{1, 0, 0, 1}));
}

TEST_F(ParticleTest, StopEndsEmissionAndKeepsLiveParticles) {
  effect->rateOverTime = 60.0f;
  effect->startLifetime = ParticleRange::Constant(10.0f);
  effect->Play();
  Frames(10);
  const int count = effect->ParticleCount();
  EXPECT_EQ(count, 10);
  effect->Stop();
  // An explicit Stop ends playing at once even though particles remain, unlike a cycle that runs
  // out by itself.
  EXPECT_FALSE(effect->IsPlaying());
  Frames(10);
  EXPECT_EQ(effect->ParticleCount(), count);
  // Passing true removes the live particles as well.
  effect->Stop(true);
  EXPECT_EQ(effect->ParticleCount(), 0);
}

TEST_F(ParticleTest, SameSeedSameParticles) {
  auto run = [](uint64_t seed) {
    Engine engine;
    Scene& scene = engine.Scenes().CreateScene("s");
    auto& fx = scene.CreateObject("Fx").AddComponent<ParticleEffect>();
    fx.Stop(true);
    fx.Reseed(seed);
    fx.startSpeed = ParticleRange::Between(1.0f, 4.0f);
    fx.coneAngle = 60.0f;
    fx.Play();
    for (int i = 0; i < 30; ++i) engine.Frame();
    // Copied out because the effect and its arrays go away with the local engine.
    return std::vector<glm::vec3>(fx.Positions().begin(), fx.Positions().end());
  };
  EXPECT_EQ(run(3), run(3));
  // Seeds can only differ visibly because the speed range and the cone leave something to chance.
  EXPECT_NE(run(3), run(4));
}


TEST(ParticleEffectFields, FieldsWriteTheShortFormTheyRead) {
  const testing::WriteBackCase cases[] = {
      {"ParticleEffect", "startSpeed", "5", nullptr},
      {"ParticleEffect", "startSpeed", "0.05", nullptr},
      {"ParticleEffect", "startSpeed", "[1, 2.5]", nullptr},
      {"ParticleEffect", "startSpeed", "[3, 3]", "3"},
      {"ParticleEffect", "bursts", "[]", nullptr},
      // Both keys always: a burst needs them.
      {"ParticleEffect", "bursts", R"([{"time": 0, "count": 0}, {"time": 0.5, "count": 20}])", nullptr},
  };
  testing::ExpectEachWritesBack(cases);
}

TEST(ParticleEffectFields, ARangeTheReaderRefusesIsNotWritten) {
  testing::FieldRoundTrip codec;
  ParticleEffect effect;
  // The ends are reversed without complaint here; writing the field is what reports them.
  effect.startSize = ParticleRange::Between(2.0f, 1.0f);
  EXPECT_EQ(codec.Written(effect, "startSize"), nlohmann::json());
  EXPECT_EQ(codec.errors, std::vector<std::string>{"a range needs min <= max"});
}

}  // namespace
}  // namespace airlift
