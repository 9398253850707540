#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/rope/particle_simulation.h"
#include "tests/engine/rope/fastest_particle.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using airlift::testing::kDt;
using airlift::testing::kSubsteps;
using test::FastestParticle;

ParticleCollider Box(glm::vec3 center, glm::vec3 half) {
  ParticleCollider c;
  c.shape = ParticleColliderShape::Box;
  c.center = center;
  c.halfExtents = half;
  c.index = 0;
  return c;
}

// Particles along a polyline, `spacing` apart; the chain's rest lengths as laid out.
std::vector<int> LayRope(ParticleSimulation& sim, const std::vector<glm::vec3>& path,
                         float spacing, float mass, float radius) {
  std::vector<int> ids;
  std::vector<float> rest;
  for (size_t leg = 0; leg + 1 < path.size(); ++leg) {
    const glm::vec3 a = path[leg], b = path[leg + 1];
    const int count = std::max(1, static_cast<int>(std::lround(glm::length(b - a) / spacing)));
    for (int i = leg == 0 ? 0 : 1; i <= count; ++i) {
      const glm::vec3 at = a + (b - a) * (static_cast<float>(i) / static_cast<float>(count));
      if (!ids.empty()) rest.push_back(glm::length(at - sim.Positions()[ids.back()]));
      ids.push_back(sim.AddParticle(at, 1.0f / mass, radius, 1));
    }
  }
  sim.AddChain(ids, rest);
  return ids;
}

// How far the deepest sphere reaches into the collider, m (0 when none does).
float DeepestInto(const ParticleSimulation& sim, const ParticleCollider& collider) {
  float deepest = 0.0f;
  for (int i = 0; i < sim.ParticleCount(); ++i) {
    if (!sim.IsActive(i)) continue;
    deepest = std::max(deepest, sim.Radii()[i] - collider.SignedDistance(sim.Positions()[i]).distance);
  }
  return deepest;
}

// ---------------------------------------------------------------- over an edge

struct EdgeCase {
  const char* name;
  float load;  // kg, on the rope's end
};

class EdgeTest : public ::testing::TestWithParam<EdgeCase> {};

// A rope pinned on top of a 0.5 m box runs over its edge and down its side, a load on
// its end: the contacts and the chain solve must agree, or the elements at the edge
// stretch and the rope never comes to rest. Settled under 1 cm/s within 3 s, it must
// stay so for the rest of 10 s (a load that bobs gains a little every cycle).
TEST_P(EdgeTest, LoadedRopeOverABoxEdgeHoldsItsLengthAndSettles) {
  ParticleSimulation sim;
  sim.Settings().damping = 0.5f;
  const float radius = 0.025f;
  const ParticleCollider box = Box({0, 0, 0}, {0.25f, 0.25f, 0.25f});
  sim.SetColliders(std::vector<ParticleCollider>{box});
  const float top = 0.25f + radius;
  const std::vector<int> ids =
      LayRope(sim, {{-0.2f, top, 0}, {0.25f + radius, top, 0}, {0.25f + radius, -1.0f, 0}}, 0.05f,
              0.01f, radius);
  sim.Pin(ids.front(), sim.Positions()[ids.front()]);
  sim.SetInverseMass(ids.back(), 1.0f / GetParam().load);

  float stretch = 0.0f, deepest = 0.0f;
  int settledAt = -1;
  for (int step = 0; step < 600; ++step) {
    sim.SetColliders(std::vector<ParticleCollider>{box});
    sim.Step(kDt, kSubsteps);
    stretch = std::max(stretch, sim.LargestStretch());
    deepest = std::max(deepest, DeepestInto(sim, box));
    const float fastest = FastestParticle(sim);
    if (fastest >= 0.01f) settledAt = -1;
    else if (settledAt < 0) settledAt = step;
  }
  EXPECT_LE(stretch, 0.01f);
  EXPECT_LE(deepest, 0.005f);
  ASSERT_GE(settledAt, 0) << "still moving at " << FastestParticle(sim) << " m/s";
  EXPECT_LE(settledAt, 180);
}

INSTANTIATE_TEST_SUITE_P(Loads, EdgeTest,
                         ::testing::Values(EdgeCase{"Light", 0.1f}, EdgeCase{"TenKilograms", 10.0f},
                                           EdgeCase{"FiftyKilograms", 50.0f}),
                         [](const auto& info) { return info.param.name; });


// ---------------------------------------------------------------- whipped across thin shapes

struct WhipCase {
  const char* name;
  ParticleCollider shape;
};

ParticleCollider Capsule(float radius) {
  ParticleCollider c;
  c.shape = ParticleColliderShape::Capsule;
  c.radius = radius;
  c.halfHeight = 0.5f;
  c.rotation = glm::angleAxis(1.5707963f, glm::vec3(1, 0, 0));  // core along z
  c.index = 0;
  return c;
}

class WhipTest : public ::testing::TestWithParam<WhipCase> {};

// A rope's free end is whipped at 30 m/s across a thin limb in its way (a bot's arm, a
// hook): no particle's sphere, and no element between two particles, may pass through.
TEST_P(WhipTest, WhippedEndNeverPassesAThinShape) {
  ParticleSimulation sim;
  sim.Settings().gravity = glm::vec3(0.0f);
  const float radius = 0.03f;
  const ParticleCollider shape = GetParam().shape;
  sim.SetColliders(std::vector<ParticleCollider>{shape});
  // The rope hangs down through x = 0 from a pin above the shape, its end below it, and the
  // end's particles are flung sideways into the shape, which sits at the origin.
  const std::vector<int> ids = LayRope(sim, {{-1.0f, 0.6f, 0}, {-1.0f, -0.6f, 0}}, 0.05f, 0.01f, radius);
  sim.Pin(ids.front(), sim.Positions()[ids.front()]);
  for (size_t i = ids.size() / 2; i < ids.size(); ++i) sim.SetVelocity(ids[i], {30.0f, 0, 0});
  int touched = 0;
  for (int step = 0; step < 30; ++step) {
    sim.SetColliders(std::vector<ParticleCollider>{shape});
    sim.Step(kDt, kSubsteps);
    touched += static_cast<int>(sim.Contacts().size());
    for (size_t i = 0; i < ids.size(); ++i) {
      // Still on the near side of the shape where the rope is level with it.
      const glm::vec3 p = sim.Positions()[ids[i]];
      const ParticleCollider::Surface s = shape.SignedDistance(p);
      EXPECT_GE(s.distance, radius - 0.005f) << "particle " << i << " step " << step;
      if (std::abs(p.y) < 0.05f) {
        EXPECT_LT(p.x, 0.0f) << "particle " << i << " passed, step " << step;
      }
    }
  }
  EXPECT_GT(touched, 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, WhipTest,
                         ::testing::Values(WhipCase{"Capsule", Capsule(0.075f)},
                                           WhipCase{"Box", Box({0, 0, 0}, {0.1f, 0.1f, 0.5f})}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace airlift
