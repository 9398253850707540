#include <gtest/gtest.h>


#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/fx/particle_effect.h"

#include "tests/support/allocation_count.h"

namespace airlift {
namespace {

// After Play has sized the arrays, emitting, ageing and removing particles allocate nothing.
TEST(ParticleAllocation, SimulatingAllocatesNothing) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("t");
  ParticleEffect& fx = scene.CreateObject("Fx").AddComponent<ParticleEffect>();
  fx.maxParticles = 500;
  fx.rateOverTime = 300.0f;
  fx.duration = 1.0f;
  fx.startLifetime = ParticleRange::Between(0.1f, 0.9f);
  fx.bursts = {{0.0f, 100}, {0.5f, 100}};
  fx.gravityModifier = 1.0f;
  fx.Play();
  const long before = testing::allocationCount.load();
  ASSERT_GT(before, 0);  // the counter sees this program's allocations
  for (int frame = 0; frame < 240; ++frame) fx.Simulate(1.0f / 60.0f);
  EXPECT_EQ(testing::allocationCount.load(), before);
  EXPECT_GT(fx.ParticleCount(), 100);
}

}  // namespace
}  // namespace airlift
