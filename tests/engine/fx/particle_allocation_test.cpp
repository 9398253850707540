#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/fx/particle_effect.h"

// Counts every allocation of this test program, so that a frame of particles can be checked.
namespace {
std::atomic<long> allocations{0};
}

// Every unaligned form is replaced, so that each delete meets its own new.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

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
  const long before = allocations.load();
  ASSERT_GT(before, 0);  // the counter sees this program's allocations
  for (int frame = 0; frame < 240; ++frame) fx.Simulate(1.0f / 60.0f);
  EXPECT_EQ(allocations.load(), before);
  EXPECT_GT(fx.ParticleCount(), 100);
}

}  // namespace
}  // namespace airlift
