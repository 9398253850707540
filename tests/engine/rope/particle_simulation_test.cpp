#include "engine/rope/particle_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "tests/engine/rope/fastest_particle.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using airlift::testing::kDt;
using airlift::testing::kG;
using airlift::testing::kSubsteps;
using test::FastestParticle;

struct Rope {
  std::vector<int> particles;
  int chain = -1;
};

// A straight rope of `count` particles from `start` to `end`, rest lengths as laid out.
Rope MakeRope(ParticleSimulation& sim, glm::vec3 start, glm::vec3 end, int count, float mass,
              float radius = 0.05f, int phase = 1) {
  Rope rope;
  std::vector<float> rest;
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(count - 1);
    rope.particles.push_back(sim.AddParticle(start + (end - start) * t, 1.0f / mass, radius, phase));
  }
  for (int i = 0; i + 1 < count; ++i) {
    rest.push_back(glm::length(sim.Positions()[rope.particles[i + 1]] -
                               sim.Positions()[rope.particles[i]]));
  }
  rope.chain = sim.AddChain(rope.particles, rest);
  return rope;
}

// A box body for the tests, integrated the way the physics engine will do it between
// rope substeps: the rope's impulse, then gravity, then semi-implicit Euler.
struct BoxIntegrator {
  glm::mat3 inverseInertiaLocal{0.0f};

  static BoxIntegrator Box(ParticleBody& body, float mass, glm::vec3 size) {
    BoxIntegrator test;
    // Solid cuboid: I_xx = m (y^2 + z^2) / 12, and so on.
    const glm::vec3 s2 = size * size;
    test.inverseInertiaLocal = glm::mat3(12.0f / (mass * (s2.y + s2.z)), 0, 0, 0,
                                         12.0f / (mass * (s2.x + s2.z)), 0, 0, 0,
                                         12.0f / (mass * (s2.x + s2.y)));
    body.inverseMass = 1.0f / mass;
    body.inverseInertia = test.inverseInertiaLocal;
    body.acceleration = glm::vec3(0.0f, -kG, 0.0f);
    return test;
  }

  void Advance(ParticleBody& body, const ParticleBodyImpulse& impulse, glm::vec3 gravity,
               float h) const {
    body.linearVelocity += impulse.linear * body.inverseMass + gravity * h;
    body.angularVelocity += body.inverseInertia * impulse.angular;
    body.position += body.linearVelocity * h;
    const glm::quat spin(0.0f, body.angularVelocity);
    body.orientation = glm::normalize(body.orientation + spin * body.orientation * (0.5f * h));
    const glm::mat3 r = glm::mat3_cast(body.orientation);
    body.inverseInertia = r * inverseInertiaLocal * glm::transpose(r);
  }
};

// One fixed step of the coupled loop: rope substep, impulse to the body, body substep.
ParticleBodyImpulse CoupledStep(ParticleSimulation& sim, int body, const BoxIntegrator& integrator) {
  const float h = kDt / kSubsteps;
  ParticleBodyImpulse total;
  sim.BeginStep(kSubsteps);
  for (int s = 0; s < kSubsteps; ++s) {
    sim.Substep(h);
    const ParticleBodyImpulse impulse = sim.TakeImpulse(body);
    integrator.Advance(sim.Body(body), impulse, sim.Settings().gravity, h);
    total.linear += impulse.linear;
    total.angular += impulse.angular;
  }
  sim.EndStep();
  return total;
}

// ---------------------------------------------------------------- swinging load

struct SwingCase {
  const char* name;
  float firstElement;  // m; the others are 0.1 m (a winch leaves its element longer)
};

class SwingingLoadTest : public ::testing::TestWithParam<SwingCase> {};

// A 10 kg load swinging on 100 particles of 10 g: the tension impulse times the
// particles' inverse mass is near half an element, where a linearised solve without
// geometric stiffness overshoots sideways and the rope shakes itself apart.
TEST_P(SwingingLoadTest, HoldsItsLengthEveryFrame) {
  ParticleSimulation sim;
  sim.Settings().damping = 0.1f;
  std::vector<int> ids;
  std::vector<float> rest;
  glm::vec3 at(0.0f);
  const glm::vec3 down = glm::normalize(glm::vec3(0.2f, -1.0f, 0.0f));
  for (int i = 0; i < 100; ++i) {
    ids.push_back(sim.AddParticle(at, i == 99 ? 0.1f : 100.0f, 0.05f, 1));
    const float length = i == 0 ? GetParam().firstElement : 0.1f;
    if (i < 99) rest.push_back(length);
    at += down * length;
  }
  sim.AddChain(ids, rest);
  sim.Pin(ids.front(), glm::vec3(0.0f));
  float stretch = 0.0f, fastest = 0.0f;
  for (int step = 0; step < 180; ++step) {
    sim.Step(kDt, kSubsteps);
    stretch = std::max(stretch, sim.LargestStretch());
    fastest = std::max(fastest, FastestParticle(sim));
  }
  EXPECT_LE(stretch, 0.01f);
  // A pendulum of about 10 m released at 0.2 rad swings at about 2 m/s.
  EXPECT_LT(fastest, 5.0f);
}

INSTANTIATE_TEST_SUITE_P(Elements, SwingingLoadTest,
                         ::testing::Values(SwingCase{"Even", 0.1f}, SwingCase{"LongFirst", 0.4f}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- hanging load

struct LoadCase {
  const char* name;
  float bodyMass;  // kg; rope particles are 0.1 kg
};

class HangingLoadTest : public ::testing::TestWithParam<LoadCase> {};

// A 5 m rope of 0.1 kg particles, pinned at the top, carries a box body at its end.
TEST_P(HangingLoadTest, SettlesWithoutStretchOrJitterAndPullsBothWays) {
  const float bodyMass = GetParam().bodyMass;
  ParticleSimulation sim;
  sim.Settings().damping = 0.5f;
  const int count = 51;
  const Rope rope = MakeRope(sim, {0, 0, 0}, {0, -5, 0}, count, 0.1f);
  sim.Pin(rope.particles.front(), {0, 0, 0});
  ParticleBody state;
  state.position = {0, -5.2f, 0};
  const BoxIntegrator integrator = BoxIntegrator::Box(state, bodyMass, {0.4f, 0.4f, 0.4f});
  const int body = sim.AddBody(state);
  sim.Attach(rope.particles.back(), body, {0, 0.2f, 0});

  for (int step = 0; step < 300; ++step) CoupledStep(sim, body, integrator);  // 5 s
  float stretch = 0.0f, fastest = 0.0f, bodySpeed = 0.0f;
  ParticleBodyImpulse impulse;
  for (int step = 0; step < 60; ++step) {
    impulse = CoupledStep(sim, body, integrator);
    stretch = std::max(stretch, sim.LargestStretch());
    fastest = std::max(fastest, FastestParticle(sim));
    bodySpeed = std::max(bodySpeed, glm::length(sim.Body(body).linearVelocity));
  }
  EXPECT_LE(stretch, 0.01f);
  EXPECT_LT(fastest, 0.01f);  // m/s
  EXPECT_LT(bodySpeed, 0.01f);
  const glm::vec3 end = sim.Positions()[rope.particles.back()];
  EXPECT_LT(glm::length(end - (sim.Body(body).position + glm::vec3(0, 0.2f, 0))), 1e-3f);

  // The rope holds the body: over a step it gives the body M g dt upwards.
  EXPECT_NEAR(impulse.linear.y, bodyMass * kG * kDt, 0.01f * bodyMass * kG * kDt);
  EXPECT_NEAR(impulse.linear.x, 0.0f, 1e-3f * bodyMass * kG * kDt);
  // The body pulls on the rope: the top element carries the body and the 50
  // particles below it, T = (M + 50 m) g (statics of a hanging chain).
  const float expected = (bodyMass + 50 * 0.1f) * kG;
  EXPECT_NEAR(sim.ElementTension(0), expected, 0.01f * expected);
}

INSTANTIATE_TEST_SUITE_P(MassRatios, HangingLoadTest,
                         ::testing::Values(LoadCase{"TenKilograms", 10.0f},
                                           LoadCase{"HundredKilograms", 100.0f},
                                           LoadCase{"TonneOnARope", 1000.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParticleSimulation, HeavyParticleLoadIsCarriedToo) {
  ParticleSimulation sim;
  sim.Settings().damping = 0.5f;
  const Rope rope = MakeRope(sim, {0, 0, 0}, {0, -5, 0}, 51, 0.1f);
  sim.Pin(rope.particles.front(), {0, 0, 0});
  sim.SetInverseMass(rope.particles.back(), 1.0f / 10.0f);
  for (int step = 0; step < 300; ++step) sim.Step(kDt, kSubsteps);
  EXPECT_LE(sim.LargestStretch(), 0.01f);
  EXPECT_LT(FastestParticle(sim), 0.01f);
}

// ---------------------------------------------------------------- analytic shapes

// A light rope with a heavy bob swings like a point-mass pendulum: for a small
// amplitude theta0, T = 2 pi sqrt(L / g) (1 + theta0^2 / 16) (Landau & Lifshitz,
// Mechanics, section 11). The rope weighs a tenth of the bob, which as a compound
// pendulum (I = M L^2 + m L^2 / 3 about the pin) shortens the period by about 0.8 %.
TEST(ParticleSimulation, RopePendulumPeriodMatchesPointMassPendulum) {
  ParticleSimulation sim;
  const float length = 2.0f;
  const float theta0 = glm::radians(6.0f);
  const glm::vec3 bob(length * std::sin(theta0), -length * std::cos(theta0), 0.0f);
  const Rope rope = MakeRope(sim, {0, 0, 0}, bob, 21, 0.005f);
  sim.Pin(rope.particles.front(), {0, 0, 0});
  sim.SetInverseMass(rope.particles.back(), 1.0f);

  std::vector<float> crossings;
  float previousX = bob.x;
  for (int step = 1; step <= 60 * 12 && crossings.size() < 7; ++step) {
    sim.Step(kDt, kSubsteps);
    const float x = sim.Positions()[rope.particles.back()].x;
    if ((previousX > 0.0f) != (x > 0.0f)) {
      const float t = kDt * (static_cast<float>(step - 1) + previousX / (previousX - x));
      crossings.push_back(t);
    }
    previousX = x;
  }
  ASSERT_GE(crossings.size(), 7u);
  const float period = (crossings[6] - crossings[0]) / 3.0f;
  const float expected = 2.0f * std::numbers::pi_v<float> * std::sqrt(length / kG) *
                         (1.0f + theta0 * theta0 / 16.0f);
  EXPECT_NEAR(period, expected, 0.03f * expected);
}

// A rope of length S hanging between two pins at the same height a span D apart takes
// the catenary y = a cosh(x / a), with S = 2 a sinh(D / 2a); the sag at the middle is
// a (cosh(D / 2a) - 1) (e.g. Irvine, Cable Structures, chapter 1).
TEST(ParticleSimulation, RopeBetweenTwoPinsSagsLikeACatenary) {
  ParticleSimulation sim;
  sim.Settings().damping = 1.0f;
  const float span = 8.0f, length = 10.0f;
  // Laid out as a V of two straight halves; it relaxes into the catenary.
  const float depth = std::sqrt(0.25f * length * length - 0.25f * span * span);
  Rope rope = MakeRope(sim, {-4, 0, 0}, {0, -depth, 0}, 51, 0.05f);
  Rope right = MakeRope(sim, {0, -depth, 0}, {4, 0, 0}, 51, 0.05f);
  std::vector<int> all = rope.particles;
  all.insert(all.end(), right.particles.begin() + 1, right.particles.end());
  sim.RemoveParticle(right.particles.front());
  std::vector<float> rest(all.size() - 1, length / 100.0f);
  sim.SetChain(rope.chain, all, rest);
  sim.SetChain(right.chain, std::vector<int>{right.particles.back()}, {});
  sim.Pin(all.front(), {-4, 0, 0});
  sim.Pin(all.back(), {4, 0, 0});

  for (int step = 0; step < 60 * 20; ++step) sim.Step(kDt, kSubsteps);

  float lo = 0.1f, hi = 100.0f;  // bisection on S = 2 a sinh(D / 2a), decreasing in a
  for (int i = 0; i < 100; ++i) {
    const float a = 0.5f * (lo + hi);
    if (2.0f * a * std::sinh(span / (2.0f * a)) > length) lo = a; else hi = a;
  }
  const float a = 0.5f * (lo + hi);
  const float sag = a * (std::cosh(span / (2.0f * a)) - 1.0f);
  const float middle = -sim.Positions()[all[50]].y;
  EXPECT_NEAR(middle, sag, 0.03f * sag);
  EXPECT_LT(FastestParticle(sim), 0.01f);
}

// ---------------------------------------------------------------- collisions

ParticleCollider WallBox(glm::vec3 center, glm::vec3 half, int index, int phase) {
  ParticleCollider c;
  c.shape = ParticleColliderShape::Box;
  c.center = center;
  c.halfExtents = half;
  c.index = index;
  c.phase = phase;
  return c;
}

struct ThrowCase {
  const char* name;
  float speed;  // m/s
  int substeps;
};

class ThrowTest : public ::testing::TestWithParam<ThrowCase> {};

// The rope's end flies at a 0.2 m thick wall; no particle may ever get past its face.
TEST_P(ThrowTest, FastEndNeverPassesThinBox) {
  const ThrowCase& c = GetParam();
  ParticleSimulation sim;
  const float radius = 0.05f;
  const Rope rope = MakeRope(sim, {0, 0, 0}, {-1, 0, 0}, 11, 0.1f, radius);
  for (int p : rope.particles) sim.SetVelocity(p, {c.speed, 0, 0});
  const ParticleCollider wall = WallBox({3, 0, 0}, {0.1f, 1, 1}, 5, 0);
  sim.SetColliders({&wall, 1});
  const float face = 3.0f - 0.1f - radius;
  bool touched = false;
  for (int step = 0; step < 60; ++step) {
    sim.Step(kDt, c.substeps);
    for (int p : rope.particles) ASSERT_LE(sim.Positions()[p].x, face + 1e-3f) << "step " << step;
    touched = touched || !sim.Contacts().empty();
  }
  EXPECT_TRUE(touched);
}

INSTANTIATE_TEST_SUITE_P(Speeds, ThrowTest,
                         ::testing::Values(ThrowCase{"ThrowSpeed", 30.0f, 8},
                                           ThrowCase{"ThrowSpeedOneSubstep", 30.0f, 1},
                                           ThrowCase{"TripleThrowSpeed", 90.0f, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DrapeCase {
  const char* name;
  int boxPhase;
  bool collides;
};

class DrapeTest : public ::testing::TestWithParam<DrapeCase> {};

// A 3 m rope dropped across a 1 m box comes to rest on its top with both ends hanging
// down its sides, unless the box is in the particles' phase.
TEST_P(DrapeTest, RopeDropsOntoBox) {
  const DrapeCase& c = GetParam();
  ParticleSimulation sim;
  sim.Settings().damping = 0.5f;
  const float radius = 0.05f;
  const Rope rope = MakeRope(sim, {-1.5f, 0.7f, 0}, {1.5f, 0.7f, 0}, 31, 0.1f, radius, 1);
  const ParticleCollider box = WallBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 7, c.boxPhase);
  sim.SetColliders({&box, 1});
  size_t contactCount = 0;
  for (int step = 0; step < 240; ++step) {
    sim.Step(kDt, kSubsteps);
    contactCount += sim.Contacts().size();
  }
  if (!c.collides) {
    EXPECT_EQ(contactCount, 0u);
    EXPECT_LT(sim.Positions()[rope.particles[15]].y, -1.0f);
    return;
  }
  for (int p : rope.particles) {
    const glm::vec3 x = sim.Positions()[p];
    EXPECT_GE(box.SignedDistance(x).distance, radius - 2e-3f) << "particle " << p;
    if (std::abs(x.x) < 0.4f) {
      EXPECT_NEAR(x.y, 0.5f + radius, 0.01f) << "particle " << p;
    }
  }
  EXPECT_LT(sim.Positions()[rope.particles.front()].y, 0.0f);
  EXPECT_LT(sim.Positions()[rope.particles.back()].y, 0.0f);
  EXPECT_LT(FastestParticle(sim), 0.01f);
  ASSERT_FALSE(sim.Contacts().empty());
  int touching = 0;
  for (const ParticleContact& contact : sim.Contacts()) {
    EXPECT_EQ(contact.collider, 7);
    EXPECT_GE(contact.distance, -0.01f);
    if (contact.distance < 0.01f) ++touching;
  }
  // The particles resting on the top (|x| < 0.5 m, 0.1 m apart) all touch.
  EXPECT_GE(touching, 9);
}

INSTANTIATE_TEST_SUITE_P(Phases, DrapeTest,
                         ::testing::Values(DrapeCase{"OtherPhase", 0, true},
                                           DrapeCase{"SamePhase", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A rope thrown against a free body pushes it: what the rope loses the body gains.
TEST(ParticleSimulation, ContactsWithABodyConserveMomentum) {
  ParticleSimulation sim;
  sim.Settings().gravity = glm::vec3(0.0f);
  const Rope rope = MakeRope(sim, {-1.0f, 0, 0}, {-1.8f, 0, 0}, 5, 0.1f);
  for (int p : rope.particles) sim.SetVelocity(p, {2, 0, 0});
  ParticleBody state;
  const BoxIntegrator integrator = BoxIntegrator::Box(state, 1.0f, {0.5f, 0.5f, 0.5f});
  state.acceleration = glm::vec3(0.0f);
  const int body = sim.AddBody(state);
  ParticleCollider sphere;
  sphere.shape = ParticleColliderShape::Sphere;
  sphere.radius = 0.5f;
  sphere.index = 3;
  sphere.body = body;
  sphere.friction = 0.0f;
  for (int step = 0; step < 60; ++step) {
    sphere.center = sim.Body(body).position;
    sim.SetColliders({&sphere, 1});
    CoupledStep(sim, body, integrator);
  }
  glm::vec3 momentum = sim.Body(body).linearVelocity / sim.Body(body).inverseMass;
  for (int p : rope.particles) momentum += sim.Velocities()[p] * 0.1f;
  EXPECT_NEAR(momentum.x, 5 * 0.1f * 2.0f, 0.01f);
  EXPECT_GT(sim.Body(body).linearVelocity.x, 0.1f);
}

// ---------------------------------------------------------------- topology and forces

TEST(ParticleSimulation, TearSplitsTheRopeIntoTwoChains) {
  ParticleSimulation sim;
  const Rope rope = MakeRope(sim, {0, 0, 0}, {0, -1, 0}, 11, 0.1f);
  sim.Pin(rope.particles.front(), {0, 0, 0});
  const int tail = sim.Tear(5);
  ASSERT_EQ(sim.ChainCount(), 2);
  EXPECT_EQ(tail, 1);
  EXPECT_EQ(sim.ChainRestLengths(0).size(), 5u);
  EXPECT_EQ(sim.ChainRestLengths(1).size(), 5u);
  EXPECT_EQ(sim.ElementCount(), 10);
  // The torn particle was duplicated, so both parts keep their length and the mass stays.
  EXPECT_EQ(sim.ChainParticles(0).back(), rope.particles[5]);
  EXPECT_NE(sim.ChainParticles(1).front(), rope.particles[5]);
  EXPECT_EQ(sim.ChainParticles(1).back(), rope.particles.back());
  float mass = 0.0f;
  for (int p = 0; p < sim.ParticleCount(); ++p) mass += 1.0f / sim.InverseMasses()[p];
  EXPECT_NEAR(mass, 11 * 0.1f, 1e-5f);
  for (int step = 0; step < 60; ++step) sim.Step(kDt, kSubsteps);
  // The upper part still hangs from the pin; the lower part fell about g t^2 / 2.
  EXPECT_NEAR(sim.Positions()[sim.ChainParticles(0).back()].y, -0.5f, 0.01f);
  EXPECT_LT(sim.Positions()[sim.ChainParticles(1).front()].y, -0.5f - 4.0f);
  EXPECT_EQ(sim.Tear(10), -1);
}

struct ForceCase {
  const char* name;
  ParticleForceMode mode;
  float velocity;  // expected x velocity after one step of a (1, 0, 0) force on 0.5 kg
};

class ForceTest : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceTest, ForceOnAllParticlesMovesEveryParticle) {
  const ForceCase& c = GetParam();
  ParticleSimulation sim;
  sim.Settings().gravity = glm::vec3(0.0f);
  const Rope rope = MakeRope(sim, {0, 0, 0}, {0, -1, 0}, 6, 0.5f);
  sim.AddForce({1, 0, 0}, c.mode);
  sim.Step(kDt, kSubsteps);
  sim.Step(kDt, kSubsteps);  // a continuous force lasts one step only
  for (int p : rope.particles) {
    EXPECT_NEAR(sim.Velocities()[p].x, c.velocity, 1e-4f);
    EXPECT_GT(sim.Positions()[p].x, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ForceTest,
    ::testing::Values(ForceCase{"Force", ParticleForceMode::Force, 2.0f * kDt},
                      ForceCase{"Acceleration", ParticleForceMode::Acceleration, kDt},
                      ForceCase{"Impulse", ParticleForceMode::Impulse, 2.0f},
                      ForceCase{"VelocityChange", ParticleForceMode::VelocityChange, 1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParticleSimulation, PinFollowsItsTargetExactly) {
  ParticleSimulation sim;
  const Rope rope = MakeRope(sim, {0, 0, 0}, {0, -2, 0}, 21, 0.1f);
  for (int step = 0; step < 120; ++step) {
    const float t = static_cast<float>(step) * kDt;
    const glm::vec3 target(std::sin(3.0f * t), 0.5f * t, std::cos(3.0f * t) - 1.0f);
    sim.Pin(rope.particles.front(), target);
    sim.Step(kDt, kSubsteps);
    ASSERT_EQ(sim.Positions()[rope.particles.front()], target);
  }
  EXPECT_LE(sim.LargestStretch(), 0.01f);
}

TEST(ParticleSimulation, MoveAndResetParticles) {
  ParticleSimulation sim;
  const Rope rope = MakeRope(sim, {0, 0, 0}, {0, -1, 0}, 3, 0.1f);
  sim.MoveParticle(rope.particles[2], {5, 5, 5});
  EXPECT_EQ(sim.Positions()[rope.particles[2]], glm::vec3(5, 5, 5));
  sim.Step(kDt, kSubsteps);
  sim.ResetParticles();
  EXPECT_EQ(sim.Positions()[rope.particles[2]], glm::vec3(0, -1, 0));
  EXPECT_EQ(sim.Velocities()[rope.particles[2]], glm::vec3(0.0f));
}

// Velocities are derived after a substep only when something needs them: reading or
// changing them between substeps must give what deriving them at once would.
std::vector<glm::vec3> RunWithChangesBetweenSubsteps(bool readBetween) {
  ParticleSimulation sim;
  const Rope rope = MakeRope(sim, {0, 0, 0}, {1, -1, 0}, 8, 0.1f);
  sim.Pin(rope.particles.front(), {0, 0, 0});
  const float h = kDt / 4.0f;
  for (int step = 0; step < 3; ++step) {
    sim.BeginStep(4);
    for (int s = 0; s < 4; ++s) {
      sim.Substep(h);
      if (readBetween) {
        const int p = rope.particles[4];
        const glm::vec3 moved = sim.Positions()[p] - sim.PreviousPositions()[p];
        EXPECT_EQ(sim.Velocities()[p], moved * (1.0f / h));
      }
      if (s == 0) sim.AddForce(rope.particles[3], {0, 0, 2}, ParticleForceMode::VelocityChange);
      if (s == 1) sim.SetVelocity(rope.particles[5], {1, 0, 0});
      if (s == 2) sim.MoveParticle(rope.particles.back(), {1.2f, -1.0f, 0.1f});
    }
    sim.EndStep();
  }
  std::vector<glm::vec3> state(sim.Positions().begin(), sim.Positions().end());
  state.insert(state.end(), sim.Velocities().begin(), sim.Velocities().end());
  return state;
}

TEST(ParticleSimulation, VelocitiesBetweenSubstepsAreCurrent) {
  EXPECT_EQ(RunWithChangesBetweenSubsteps(false), RunWithChangesBetweenSubsteps(true));
}

// ---------------------------------------------------------------- determinism

std::vector<glm::vec3> RunScene() {
  ParticleSimulation sim;
  sim.Settings().damping = 0.2f;
  const Rope rope = MakeRope(sim, {-1.5f, 1.5f, 0.2f}, {1.5f, 1.0f, -0.1f}, 40, 0.1f);
  sim.Pin(rope.particles.front(), {-1.5f, 1.5f, 0.2f});
  ParticleBody state;
  state.position = {1.5f, 0.8f, -0.1f};
  const BoxIntegrator integrator = BoxIntegrator::Box(state, 5.0f, {0.3f, 0.4f, 0.3f});
  const int body = sim.AddBody(state);
  sim.Attach(rope.particles.back(), body, {0, 0.2f, 0});
  const ParticleCollider box = WallBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1, 0);
  sim.SetColliders({&box, 1});
  sim.AddForce({0, 0, 3}, ParticleForceMode::VelocityChange);
  for (int step = 0; step < 180; ++step) CoupledStep(sim, body, integrator);
  return {sim.Positions().begin(), sim.Positions().end()};
}

TEST(ParticleSimulation, TwoRunsGiveBitIdenticalPositions) {
  const std::vector<glm::vec3> first = RunScene();
  const std::vector<glm::vec3> second = RunScene();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(glm::vec3)), 0);
}

// A repeated substep is the same moment again: with nothing changed between the runs (no body
// took another rope's impulse), the repeat lands every particle exactly where the first run
// did. A swinging rope carrying a heavy end, taken on after some frames so that its solves
// have tensions to remember.
TEST(ParticleSimulation, ARepeatedSubstepWithNothingChangedLandsWhereTheFirstRunDid) {
  ParticleSimulation sim;
  const Rope rope = MakeRope(sim, {0, 0, 0}, {2, 0, 0}, 21, 0.01f);
  sim.Pin(rope.particles.front(), {0, 0, 0});
  sim.SetInverseMass(rope.particles.back(), 1.0f / 20.0f);
  for (int f = 0; f < 20; ++f) sim.Step(kDt, kSubsteps);
  sim.SetRepeatable(true);
  const float h = kDt / static_cast<float>(kSubsteps);
  for (int f = 0; f < 10; ++f) {
    sim.BeginStep(kSubsteps);
    for (int i = 0; i < kSubsteps; ++i) {
      sim.Substep(h);
      const std::vector<glm::vec3> first(sim.Positions().begin(), sim.Positions().end());
      sim.RepeatSubstep();
      sim.Substep(h);
      for (size_t p = 0; p < first.size(); ++p) {
        ASSERT_EQ(std::memcmp(&first[p], &sim.Positions()[p], sizeof(glm::vec3)), 0)
            << "particle " << p << " frame " << f << " substep " << i;
      }
    }
    sim.EndStep();
  }
}

}  // namespace
}  // namespace airlift
