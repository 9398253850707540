#pragma once

#include "engine/core/behaviour.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

// Pops its object in: before the first frame its scale tweens from what the scene gave it
// (usually 0) to 1 over PopSeconds, with the tweens' default ease.
class PopTweenOnStart final : public airlift::Behaviour {
 public:
  static constexpr float PopSeconds = 0.3f;

  void Start() override;

  static void Describe(airlift::TypeBuilder<PopTweenOnStart>& t);
};
