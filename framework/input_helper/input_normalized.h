#pragma once

#include <glm/vec2.hpp>

namespace airlift {
class Engine;
}

namespace Template::Scripts::InputHelper {

// The pointer as a fraction of the screen: (0, 0) bottom-left, (1, 1) top-right; a pointer off
// screen falls outside 0..1.
class InputNormalized {
 public:
  InputNormalized() = delete;

  // The engine's primary pointer over the engine's screen size (the default portrait size
  // when no platform loop reports one). (0, 0) when the engine has no input.
  static glm::vec2 GetMousePos(const airlift::Engine& engine);
  // `pointer` in pixels over `screenSize` in pixels; a dimension of zero or less gives 0 on
  // that axis rather than an infinity.
  static glm::vec2 Normalize(glm::vec2 pointer, glm::ivec2 screenSize);
};

}  // namespace Template::Scripts::InputHelper
