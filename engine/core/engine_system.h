#pragma once

namespace airlift {

class Engine;
class Scene;

// How a subsystem (input, physics, UI, tweens, rendering) hooks into the frame loop without
// the loop knowing it. Each hook is called at its step of Engine::Frame (engine.h).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;

  virtual void PollInput(Engine&) {}                    // step 1
  virtual void PhysicsStep(Engine&, Scene&) {}          // step 3, after every FixedUpdate: step, callbacks
  virtual void UiEvents(Engine&, Scene&) {}             // step 4, before Update
  virtual void AdvanceTweens(Engine&, Scene&) {}        // step 6
  virtual void Render(Engine&, Scene&) {}               // step 9, unless headless: 3D and UI
  virtual void Present(Engine&, Scene&) {}              // step 9, after OnGui: labels, swap
  virtual void SceneLoaded(Engine&, Scene&) {}          // step 10, after a new scene was built
  virtual void SceneUnloading(Engine&, Scene&) {}       // step 10, before the old scene goes
};

}  // namespace airlift
