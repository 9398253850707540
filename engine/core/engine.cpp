#include "engine/core/engine.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/call_safely.h"
#include "engine/core/routine_frame_pool.h"
#include "engine/core/scene.h"

namespace airlift {

constexpr double kHeadlessFrameStep = 1.0 / 60.0;
// Slack when comparing the accumulator with the fixed step: 1/60 s frames must give exactly
// one fixed step each, and a 1/3 s frame twenty, despite float rounding of the settings.
constexpr double kStepSlack = 1e-6;

// The routines of play start from frames made now (see RoutineFramePool).
Engine::Engine(EngineOptions options) : _options(options), _random(options.seed), _scenes(*this) {
  RoutineFramePool::Reserve();
}

// _scenes is the last member, so scenes go first, while services still exist. Systems are
// not owned and must outlive the engine.
Engine::~Engine() = default;

void Engine::RemoveSystem(EngineSystem& system) { std::erase(_systems, &system); }

void Engine::NotifySceneLoaded(Scene& scene) {
  for (EngineSystem* system : _systems) system->SceneLoaded(*this, scene);
}

void Engine::NotifySceneUnloading(Scene& scene) {
  for (EngineSystem* system : _systems) system->SceneUnloading(*this, scene);
}

void Engine::AdvanceClock(double realDeltaSeconds) {
  const double unscaled = _options.headless ? kHeadlessFrameStep : std::max(0.0, realDeltaSeconds);
  const double clamped = std::min(unscaled, static_cast<double>(_time._maximumDeltaTime));
  const double scaled = clamped * _time._timeScale;
  ++_time._frameCount;
  _time._unscaledDeltaTime = static_cast<float>(unscaled);
  _time._deltaTime = static_cast<float>(scaled);
  _time._unscaledTime += unscaled;
  _time._time += scaled;
  _time._accumulator += scaled;
}

template <class F>
void Engine::ForEachRunning(Scene& scene, const char* callback, F&& f) {
  // By index: callbacks may wake new behaviours, which join at the end (and have not started).
  const auto& list = scene.Behaviours();
  for (size_t i = 0; i < list.size(); ++i) {
    Behaviour* b = list[i];
    if (!b || !b->IsLive() || b->IsDestroying() || !b->_started) continue;
    CallSafely(*b, callback, [&] { f(*b); });
  }
}

void Engine::CallStart(Scene& scene) {
  const auto& list = scene.Behaviours();
  for (size_t i = 0; i < list.size(); ++i) {
    Behaviour* b = list[i];
    if (!b || !b->IsLive() || b->IsDestroying() || b->_started) continue;
    b->_started = true;
    CallSafely(*b, "Start", [&] { b->Start(); });
  }
}

void Engine::RunFixedSteps(Scene& scene) {
  const double step = _time._fixedDeltaTime;
  while (_time._accumulator + kStepSlack >= step) {
    _time._accumulator -= step;
    _time._fixedTime += step;
    ++_time._fixedStepCount;
    _time._inFixedStep = true;
    ForEachRunning(scene, "FixedUpdate", [](Behaviour& b) { b.FixedUpdate(); });
    for (EngineSystem* system : _systems) system->PhysicsStep(*this, scene);
    _time._inFixedStep = false;
    scene.Routines().ResumeAfterPhysicsStep();
  }
  if (_time._accumulator < 0.0) _time._accumulator = 0.0;
}

// The frame, in this order (the subsystem steps are the systems' hooks):
//  1. poll input
//  2. Start on behaviours that have not started
//  3. fixed steps: FixedUpdate, physics step with collision and trigger callbacks, routines
//     waiting for the physics step
//  4. UI events, then Update
//  5. routines (next frame, scaled and real-time waits, conditions)
//  6. tweens
//  7. LateUpdate
//  8. requested destructions
//  9. render (3D, UI, then OnGui labels) unless headless
// 10. end-of-frame routines, then a requested scene load
void Engine::Frame(double realDeltaSeconds) {
  AdvanceClock(realDeltaSeconds);
  for (EngineSystem* system : _systems) system->PollInput(*this);

  if (Scene* scene = ActiveScene()) {
    CallStart(*scene);
    RunFixedSteps(*scene);
    for (EngineSystem* system : _systems) system->UiEvents(*this, *scene);
    ForEachRunning(*scene, "Update", [](Behaviour& b) { b.Update(); });
    scene->Routines().ResumeFrame();
    for (EngineSystem* system : _systems) system->AdvanceTweens(*this, *scene);
    ForEachRunning(*scene, "LateUpdate", [](Behaviour& b) { b.LateUpdate(); });
    scene->ApplyDestructions();
    if (!_options.headless) {
      for (EngineSystem* system : _systems) system->Render(*this, *scene);
      ForEachRunning(*scene, "OnGui", [](Behaviour& b) { b.OnGui(); });
      for (EngineSystem* system : _systems) system->Present(*this, *scene);
    }
    scene->Routines().ResumeEndOfFrame();
    scene->ApplyDestructions();
  } else {
    _time._accumulator = 0.0;
  }
  _scenes.ApplyPendingLoad();
}

}  // namespace airlift
