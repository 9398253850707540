#pragma once

#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene.h"

namespace airlift {

class Animator;

// The live animators of one scene, in the order they were enabled.
class AnimatorRegistry final : public SceneService {
 public:
  // Room for a level's animators, those that wake during play included.
  explicit AnimatorRegistry(Scene&) { _animators.reserve(64); }

  void Add(Animator& animator);
  void Remove(Animator& animator);
  // Advances every live animator by its clock: scaled or unscaled seconds of this frame.
  void Advance(float scaledDelta, float unscaledDelta);

 private:
  std::vector<Ref<Animator>> _animators;  // removed ones are emptied, then compacted
};

}  // namespace airlift
