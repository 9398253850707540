#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace airlift {

class Engine;
class Scene;
class SceneObject;
class Transform;

// A part of a scene object. Built-in components (transforms, bodies, colliders, renderers)
// derive from it directly; components with their own frame logic derive from Behaviour.
class Component : public Object {
 public:
  ~Component() override;

  SceneObject& Owner() const { return *_owner; }
  Transform& GetTransform() const;
  Scene* GetScene() const;
  // The engine running this component's scene; null outside a running scene.
  Engine* GetEngine() const;
  const std::string& Name() const;

  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled);
  // Enabled and on an object that is active in its hierarchy, awake and not being destroyed.
  bool IsLive() const { return _live; }
  bool IsDestroying() const { return _destroying; }
  bool IsAwake() const { return _awake; }

 protected:
  Component() = default;

  // Lifecycle, called by the engine. Awake runs once, the first time the object is active in a
  // running scene (even when this component is disabled); OnEnable/OnDisable follow IsLive.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class SceneObject;
  friend class Scene;
  void UpdateLiveness();
  // OnDisable (when live) then OnDestroy (when awake), just before the component is deleted;
  // once only, however many walks of a dying tree reach it.
  void SendDestroyCallbacks();

  SceneObject* _owner = nullptr;
  bool _enabled = true;
  bool _awake = false;
  bool _live = false;
  bool _destroying = false;
  bool _destroyCallbacksSent = false;
};

}  // namespace airlift
