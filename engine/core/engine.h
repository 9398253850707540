#pragma once

#include <memory>
#include <vector>

#include "engine/core/engine_system.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/service_list.h"
#include "engine/core/time.h"

namespace airlift {

class Scene;

// Engine-wide state of a subsystem that outlives scenes (input state, the renderer).
class EngineService {
 public:
  virtual ~EngineService() = default;
};

struct EngineOptions {
  // Headless runs use a fixed frame step of 1/60 s, so every run is deterministic, and skip
  // rendering.
  bool headless = true;
  uint64_t seed = 1;
};

// One game instance: its clocks, systems, services, scenes and the frame loop.
class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Time& GetTime() { return _time; }
  const Time& GetTime() const { return _time; }
  Random& GetRandom() { return _random; }
  bool Headless() const { return _options.headless; }
  SceneManager& Scenes() { return _scenes; }
  Scene* ActiveScene() const { return _scenes.ActiveScene(); }

  // Systems are called in the order they were added. The engine does not own them.
  void AddSystem(EngineSystem& system) { _systems.push_back(&system); }
  void RemoveSystem(EngineSystem& system);

  template <class T>
  T& SetService(std::unique_ptr<T> service) {
    return _services.Set(std::move(service));
  }
  template <class T>
  T* FindService() const {
    return _services.Find<T>();
  }

  // Runs one frame. `realDeltaSeconds` is the wall time since the last frame (windowed runs);
  // headless runs ignore it and advance 1/60 s.
  void Frame(double realDeltaSeconds = 1.0 / 60.0);

  void RequestQuit() { _quitRequested = true; }
  bool QuitRequested() const { return _quitRequested; }

  // Called by the scene manager around scene changes.
  void NotifySceneLoaded(Scene& scene);
  void NotifySceneUnloading(Scene& scene);

 private:
  void AdvanceClock(double realDeltaSeconds);
  void CallStart(Scene& scene);
  void RunFixedSteps(Scene& scene);
  template <class F>
  void ForEachRunning(Scene& scene, const char* callback, F&& f);

  EngineOptions _options;
  Time _time;
  Random _random;
  std::vector<EngineSystem*> _systems;
  ServiceList<EngineService> _services;
  SceneManager _scenes;
  bool _quitRequested = false;
};

}  // namespace airlift
