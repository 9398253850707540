#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/rope/particle_simulation.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using airlift::testing::kDt;
using airlift::testing::kG;
using airlift::testing::kSubsteps;

// A rope as the game builds one: 0.2 m elements of 0.1 kg particles, 5 cm thick.
std::vector<int> GameRope(ParticleSimulation& sim, glm::vec3 a, glm::vec3 b) {
  const int count = static_cast<int>(std::lround(glm::length(b - a) / 0.2f)) + 1;
  std::vector<int> ids;
  std::vector<float> rest(static_cast<size_t>(count - 1), glm::length(b - a) / static_cast<float>(count - 1));
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(count - 1);
    ids.push_back(sim.AddParticle(a + (b - a) * t, 10.0f, 0.05f, 1));
  }
  sim.AddChain(ids, rest);
  return ids;
}

float Fastest(const ParticleSimulation& sim) {
  float fastest = 0.0f;
  for (const glm::vec3& v : sim.Velocities()) fastest = std::max(fastest, glm::length(v));
  return fastest;
}

// ---------------------------------------------------------------- ends pushed together

struct PushCase {
  const char* name;
  float endSpeed;     // m/s of each end
  glm::vec3 across;  // direction of the first end's motion; the second moves along -x
};

class PushTogetherTest : public ::testing::TestWithParam<PushCase> {};

// A 10 m rope held straight between two pins whose ends are then driven towards each
// other: a rope only pulls, so it must buckle and sag, not throw particles. Free rope
// falls no faster than g t, and nothing but the ends drives it, so no particle may move
// faster than the ends close plus free fall (plus 1 m/s for the buckling itself).
TEST_P(PushTogetherTest, RopeSagsInsteadOfFlingingParticles) {
  const PushCase& c = GetParam();
  ParticleSimulation sim;
  const std::vector<int> ids = GameRope(sim, {-5, 0, 0}, {5, 0, 0});
  glm::vec3 a(-5, 0, 0), b(5, 0, 0);
  const glm::vec3 across = glm::normalize(c.across);
  float worstExcess = -INFINITY, stretch = 0.0f;
  // Until the ends are 2 m apart.
  for (int step = 0; b.x - a.x > 2.0f; ++step) {
    a += across * (c.endSpeed * kDt);
    b.x -= c.endSpeed * kDt;
    sim.Pin(ids.front(), a);
    sim.Pin(ids.back(), b);
    sim.Step(kDt, kSubsteps);
    const float t = static_cast<float>(step + 1) * kDt;
    worstExcess = std::max(worstExcess, Fastest(sim) - (2.0f * c.endSpeed + kG * t + 1.0f));
    stretch = std::max(stretch, sim.LargestStretch());
    ASSERT_LT(step, 600);
  }
  EXPECT_LE(worstExcess, 0.0f) << "m/s beyond what the ends and gravity give";
  EXPECT_LE(stretch, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PushTogetherTest,
                         ::testing::Values(PushCase{"Walk", 1.0f, {1, 0, 0}},
                                           PushCase{"Reel", 2.5f, {1, 0, 0}},
                                           PushCase{"Run", 5.0f, {1, 0, 0}},
                                           PushCase{"RunSideways", 5.0f, {1, 0.5f, 0.3f}},
                                           PushCase{"Helicopter", 10.0f, {1, 0, 0}}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- end stopped dead

struct StopCase {
  const char* name;
  float speed;  // m/s of the whole rope when its end stops
};

class StopDeadTest : public ::testing::TestWithParam<StopCase> {};

// Kinetic plus potential energy of the rope's particles but its last, J.
float Energy(const ParticleSimulation& sim, const std::vector<int>& ids) {
  float energy = 0.0f;
  for (size_t i = 0; i + 1 < ids.size(); ++i) {
    const float mass = 1.0f / sim.InverseMasses()[ids[i]];
    const glm::vec3 v = sim.Velocities()[ids[i]];
    energy += mass * (0.5f * glm::dot(v, v) + kG * sim.Positions()[ids[i]].y);
  }
  return energy;
}

// A thrown rope whose leading end hits a wall and stops dead: the rest flies on past it
// and folds back, the fold running down to the free tail, which whips round faster and
// faster as less and less rope moves. The elements must hold their length throughout
// (within a few %), and the stop must add nothing: the rope's energy may only fall.
TEST_P(StopDeadTest, RopeFoldsPastAStoppedEndWithoutStretchingOrGainingEnergy) {
  const StopCase& c = GetParam();
  ParticleSimulation sim;
  const std::vector<int> ids = GameRope(sim, {-10, 0, 0}, {0, 0, 0});
  for (const int p : ids) sim.SetVelocity(p, {c.speed, 0, 0});
  glm::vec3 end(0.0f);
  float stretch = 0.0f, gained = -INFINITY, start = 0.0f;
  for (int step = 0; step < 120; ++step) {
    // Flying, then stopped by the wall: the energy is counted from there.
    if (step < 10) end.x += c.speed * kDt;
    if (step == 10) start = Energy(sim, ids);
    sim.Pin(ids.back(), end);
    sim.Step(kDt, kSubsteps);
    stretch = std::max(stretch, sim.LargestStretch());
    if (step >= 10) gained = std::max(gained, Energy(sim, ids) - start);
  }
  EXPECT_LE(stretch, 0.03f);
  EXPECT_LE(gained, 0.01f * start) << "J gained, of " << start;
}

INSTANTIATE_TEST_SUITE_P(Speeds, StopDeadTest,
                         ::testing::Values(StopCase{"Toss", 10.0f}, StopCase{"Throw", 20.0f},
                                           StopCase{"HardThrow", 30.0f}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- heavy load let go

class HeavySwingTest : public ::testing::TestWithParam<float> {};

// A load on 10 g particles, the rope pinned 0.5 m to the side of where it hangs (as over
// an edge that it slips off), let go: the load falls and swings hard, and the rope bends
// faster at its top than one linearised solve per substep follows. It must hold its
// length (within 2 %) every frame; the light rope whips round faster than the load
// falls, but nothing may reach twice the speed of a fall by the whole rope's length.
TEST_P(HeavySwingTest, HeavyLoadLetGoOnALightRopeHoldsItsLength) {
  ParticleSimulation sim;
  sim.Settings().damping = 0.5f;
  std::vector<int> ids;
  std::vector<float> rest;
  for (int i = 0; i <= 36; ++i) {
    const glm::vec3 at = i <= 10 ? glm::vec3(-0.5f + 0.05f * static_cast<float>(i), 0.0f, 0.0f)
                                 : glm::vec3(0.0f, -0.05f * static_cast<float>(i - 10), 0.0f);
    ids.push_back(sim.AddParticle(at, 100.0f, 0.025f, 1));
    if (i > 0) rest.push_back(0.05f);
  }
  sim.AddChain(ids, rest);
  sim.Pin(ids.front(), sim.Positions()[ids.front()]);
  sim.SetInverseMass(ids.back(), 1.0f / GetParam());
  float stretch = 0.0f, fastest = 0.0f;
  for (int step = 0; step < 300; ++step) {
    sim.Step(kDt, kSubsteps);
    stretch = std::max(stretch, sim.LargestStretch());
    fastest = std::max(fastest, Fastest(sim));
  }
  EXPECT_LE(stretch, 0.02f);
  EXPECT_LE(fastest, 2.0f * std::sqrt(2.0f * kG * 1.8f));
}

INSTANTIATE_TEST_SUITE_P(Loads, HeavySwingTest, ::testing::Values(10.0f, 50.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "kg"; });

}  // namespace
}  // namespace airlift
