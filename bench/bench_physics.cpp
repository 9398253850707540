// Adding and removing one box body in a scene of N boxes asleep on the ground. Each
// iteration adds the object, lets the world pick it up (a ray, which syncs before it is
// cast), destroys it and lets the world pick that up. The world is not stepped: the figure
// is the registration and sync cost alone. BM_SyncUnchanged is the part of it every sync
// pays whether anything changed or not: the components' plain fields compared with what was
// built (Transform chains are looked at only where a Transform reported a write). What adding
// and removing itself costs is the difference, AddRemove - 2 x SyncUnchanged, which must not
// grow with N.

#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"

namespace {

using namespace airlift;

constexpr float kSpacing = 2.0f;  // m between the boxes' centres: none touch
constexpr int kSettleFrames = 240;  // 4 s: long enough for every box to fall asleep

struct SleepingScene {
  PhysicsSystem system;
  Engine engine;
  Scene* scene = nullptr;

  explicit SleepingScene(int n) {
    engine.AddSystem(system);
    scene = &engine.Scenes().CreateScene("bench");
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    auto& ground = scene->CreateObject("ground").AddComponent<BoxCollider>();
    ground.size = glm::vec3(side * kSpacing + 10.0f, 1.0f, side * kSpacing + 10.0f);
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    for (int i = 0; i < n; ++i) {
      SceneObject& o = scene->CreateObject("box");
      o.GetTransform().SetPosition({(i % side) * kSpacing, 0.5f, (i / side) * kSpacing});
      o.AddComponent<BoxCollider>();
      o.AddComponent<RigidBody>();
    }
    for (int i = 0; i < kSettleFrames; ++i) engine.Frame();
  }
};

void BM_AddRemoveBody(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  SleepingScene s(n);
  Physics& physics = s.scene->Service<Physics>();
  RaycastHit hit;
  const glm::vec3 far(0.0f, 100.0f, -50.0f);
  for (auto _ : state) {
    SceneObject& o = s.scene->CreateObject("probe");
    o.GetTransform().SetPosition({0.0f, 3.0f, -10.0f});
    o.AddComponent<BoxCollider>();
    o.AddComponent<RigidBody>();
    benchmark::DoNotOptimize(physics.Raycast(far, {0, 1, 0}, 1.0f, hit));
    s.scene->Destroy(o);
    s.scene->ApplyDestructions();
    benchmark::DoNotOptimize(physics.Raycast(far, {0, 1, 0}, 1.0f, hit));
  }
}

// The same scene with nothing changed: what picking up changes costs when there are none,
// paid by every step whether a body came or not.
void BM_SyncUnchanged(benchmark::State& state) {
  SleepingScene s(static_cast<int>(state.range(0)));
  Physics& physics = s.scene->Service<Physics>();
  RaycastHit hit;
  const glm::vec3 far(0.0f, 100.0f, -50.0f);
  for (auto _ : state) benchmark::DoNotOptimize(physics.Raycast(far, {0, 1, 0}, 1.0f, hit));
}

}  // namespace

BENCHMARK(BM_AddRemoveBody)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncUnchanged)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
