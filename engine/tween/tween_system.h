#pragma once

#include "engine/core/engine_system.h"

namespace airlift {

// Advances the active scene's tweens at step 6 of the frame: scaled time for ordinary tweens,
// unscaled time for real-time ones.
class TweenSystem final : public EngineSystem {
 public:
  void AdvanceTweens(Engine& engine, Scene& scene) override;
};

}  // namespace airlift
