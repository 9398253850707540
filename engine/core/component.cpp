/*
 * Turns changes in ownership, activity and enabling into lifecycle callbacks. UpdateLiveness
 * recomputes the state from the owner, its scene and the component's flags, and sends OnEnable or
 * OnDisable only when the result changes. SendDestroyCallbacks ends the cycle; the destroying flag
 * it sets keeps a later update from waking the component.
 */
#include "engine/core/component.h"

#include "engine/core/behaviour.h"
#include "engine/core/call_safely.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace airlift {

Component::~Component() = default;

Transform& Component::GetTransform() const { return _owner->GetTransform(); }
Scene* Component::GetScene() const { return _owner ? _owner->GetScene() : nullptr; }
Engine* Component::GetEngine() const {
  Scene* scene = GetScene();
  return scene ? &scene->GetEngine() : nullptr;
}
const std::string& Component::Name() const { return _owner->name; }

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  UpdateLiveness();
}

void Component::UpdateLiveness() {
  if (!_owner) return;  // not yet added to an object
  const SceneObject& o = *_owner;
  const bool objectLive = o._activeInHierarchy && o._scene && o._scene->IsRunning() && !_destroying;
  if (objectLive && !_awake) {
    // Set before the call, so an update reached from inside Awake does not run Awake again.
    _awake = true;
    if (auto* behaviour = dynamic_cast<Behaviour*>(this)) o._scene->RegisterBehaviour(*behaviour);
    CallSafely(*this, "Awake", [this] { Awake(); });
    // Awake may have led to this component's destruction, and OnEnable must not follow that.
    if (_destroying) return;
  }
  const bool live = objectLive && _enabled;
  if (live != _live) {
    // Stored before the callback: SetEnabled(false) inside OnEnable re-enters here, finds _live
    // true and sends OnDisable at once.
    _live = live;
    if (live) {
      CallSafely(*this, "OnEnable", [this] { OnEnable(); });
    } else if (_awake) {
      CallSafely(*this, "OnDisable", [this] { OnDisable(); });
    }
  }
  // Routines belong to the object being active, not to the component being enabled.
  if (!objectLive && _awake && o._scene) {
    if (auto* behaviour = dynamic_cast<Behaviour*>(this)) o._scene->Routines().StopAll(*behaviour);
  }
}

void Component::SendDestroyCallbacks() {
  if (_destroyCallbacksSent) return;
  _destroyCallbacksSent = true;
  _destroying = true;
  if (_live) {
    _live = false;
    CallSafely(*this, "OnDisable", [this] { OnDisable(); });
  }
  if (_awake) CallSafely(*this, "OnDestroy", [this] { OnDestroy(); });
}

}  // namespace airlift
