#pragma once

#include <glm/vec2.hpp>

#include "engine/core/engine.h"

namespace airlift {

// The size of the drawing area in pixels, for every system that maps pointer positions to
// things on screen. The platform loop updates it; headless runs keep the default portrait size.
class Screen final : public EngineService {
 public:
  glm::ivec2 size{540, 960};
  float dpiScale = 1.0f;
};

}  // namespace airlift
