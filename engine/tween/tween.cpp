/*
 * Forwards each call on a handle to the record it names in the TweenManager. The index picks the
 * slot and the generation tells whether that slot still holds the same tween, so a handle to an
 * ended one finds nothing and the call falls through.
 */
#include "engine/tween/tween.h"

#include <algorithm>

#include "engine/tween/tween_manager.h"

namespace airlift {

Tween::Tween(TweenManager& manager, uint32_t index, uint32_t generation)
    : _manager(&manager), _index(index), _generation(generation) {}

Tween& Tween::SetEase(Ease ease) {
  if (TweenManager* m = _manager.Get()) {
    if (auto* r = m->Find(_index, _generation)) r->ease = ease;
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (TweenManager* m = _manager.Get()) {
    if (auto* r = m->Find(_index, _generation)) r->delay = std::max(0.0f, seconds);
  }
  return *this;
}

Tween& Tween::SetRealtime(bool realtime) {
  if (TweenManager* m = _manager.Get()) {
    if (auto* r = m->Find(_index, _generation)) r->realtime = realtime;
  }
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  if (TweenManager* m = _manager.Get()) {
    if (auto* r = m->Find(_index, _generation)) r->onComplete = std::move(callback);
  }
  return *this;
}

Tween& Tween::SetLink(const Object& owner) {
  if (TweenManager* m = _manager.Get()) {
    // Only value tweens take a link: for the others the target is the object being animated, and
    // Apply casts it to the type its property needs.
    if (auto* r = m->Find(_index, _generation); r && r->property == TweenProperty::Value) {
      r->target.Reset(const_cast<Object*>(&owner));
      r->linked = true;
    }
  }
  return *this;
}

void Tween::Kill(bool complete) {
  if (TweenManager* m = _manager.Get()) {
    // KillRecord takes only an index, so the generation must be checked here first.
    if (m->Find(_index, _generation)) m->KillRecord(_index, complete);
  }
}

bool Tween::IsActive() const {
  const TweenManager* m = _manager.Get();
  return m && m->Find(_index, _generation) != nullptr;
}

}  // namespace airlift
