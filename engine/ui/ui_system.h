#pragma once

#include "engine/core/engine_system.h"

namespace airlift {

// Step 4 of the frame, before Update: lays out the active scene's canvases for the Screen
// size and lets the pointer (the Input service) press and click their buttons. Scenes
// without UI cost nothing.
class UiSystem final : public EngineSystem {
 public:
  void UiEvents(Engine& engine, Scene& scene) override;
};

}  // namespace airlift
