#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/ref.h"
#include "engine/tween/ease.h"

namespace airlift {

class Object;
class TweenManager;

// A handle to one running tween (see Tweens for starting one). Cheap to copy; every call on
// a handle whose tween has ended, or on an empty handle, does nothing. Setters return the
// handle so that calls chain: Tweens::Move(t, to, 1).SetEase(Ease::Linear).SetDelay(0.5f).
class Tween {
 public:
  Tween() = default;

  // Default Ease::OutQuad.
  Tween& SetEase(Ease ease);
  // Seconds before the tween begins; the start value is read when it begins.
  Tween& SetDelay(float seconds);
  // Real time ignores the time scale (and goes on at time scale 0).
  Tween& SetRealtime(bool realtime = true);
  // Called once when the tween reaches its end value (or is killed with completion).
  Tween& OnComplete(std::function<void()> callback);
  // Ends the tween quietly once `owner` is destroyed (value tweens that touch a component).
  Tween& SetLink(const Object& owner);

  // Stops the tween. Without completion the value stays where it is now and OnComplete is
  // not called; with completion the end value is set and OnComplete runs.
  void Kill(bool complete = false);
  // True until the tween completes, is killed or its target is destroyed.
  bool IsActive() const;

 private:
  friend class TweenManager;
  Tween(TweenManager& manager, uint32_t index, uint32_t generation);

  Ref<TweenManager> _manager;
  uint32_t _index = 0;
  uint32_t _generation = 0;
};

}  // namespace airlift
