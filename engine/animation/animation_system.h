#pragma once

#include "engine/core/engine_system.h"

namespace airlift {

// Advances the active scene's animators at step 6 of the frame, after routines and before
// LateUpdate, so that LateUpdate (IK, cameras) sees this frame's pose.
class AnimationSystem final : public EngineSystem {
 public:
  void AdvanceTweens(Engine& engine, Scene& scene) override;
};

}  // namespace airlift
