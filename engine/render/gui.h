#pragma once

#include <string_view>

#include <glm/vec2.hpp>

#include "engine/core/color.h"
#include "engine/core/engine.h"

namespace airlift {

struct RenderFrame;

// Immediate labels for OnGui: each call draws a label this frame only, over the canvases.
// Positions are pixels from the bottom-left corner of the screen. Outside OnGui of a rendered
// frame (headless runs) the calls do nothing.
class Gui final : public EngineService {
 public:
  void Label(glm::vec2 position, std::string_view text, float fontSize = 28.0f,
             const Color& color = Color{});

 private:
  friend class RenderSystem;
  RenderFrame* _frame = nullptr;
};

}  // namespace airlift
