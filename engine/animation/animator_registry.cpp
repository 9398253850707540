#include "engine/animation/animator_registry.h"

#include <algorithm>

#include "engine/animation/animator.h"

namespace airlift {

void AnimatorRegistry::Add(Animator& animator) {
  for (const Ref<Animator>& a : _animators) {
    if (a == &animator) return;
  }
  _animators.emplace_back(&animator);
}

void AnimatorRegistry::Remove(Animator& animator) {
  for (Ref<Animator>& a : _animators) {
    if (a == &animator) a.Reset();
  }
}

void AnimatorRegistry::Advance(float scaledDelta, float unscaledDelta) {
  // By index: events may enable animators, which join at the end and start next frame.
  const size_t count = _animators.size();
  for (size_t i = 0; i < count; ++i) {
    Animator* animator = _animators[i].Get();
    if (!animator || !animator->IsLive()) continue;
    animator->Advance(animator->unscaledTime ? unscaledDelta : scaledDelta);
  }
  std::erase_if(_animators, [](const Ref<Animator>& a) { return !a; });
}

}  // namespace airlift
