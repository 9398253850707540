/*
 * Turns a pixel position into a fraction of the screen by dividing each axis by its own size; the
 * engine is needed only to look up those two inputs.
 */
#include "framework/input_helper/input_normalized.h"

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/core/screen.h"

namespace Template::Scripts::InputHelper {

glm::vec2 InputNormalized::Normalize(glm::vec2 pointer, glm::ivec2 screenSize) {
  // A pointer at (270, 480) on a 1080 by 1920 screen gives (0.25, 0.25).
  return {screenSize.x > 0 ? pointer.x / static_cast<float>(screenSize.x) : 0.0f,
          screenSize.y > 0 ? pointer.y / static_cast<float>(screenSize.y) : 0.0f};
}

glm::vec2 InputNormalized::GetMousePos(const airlift::Engine& engine) {
  const airlift::Input* input = engine.FindService<airlift::Input>();
  if (!input) return glm::vec2(0.0f);
  const airlift::Screen* screen = engine.FindService<airlift::Screen>();
  return Normalize(input->MousePosition(), screen ? screen->size : airlift::Screen{}.size);
}

}  // namespace Template::Scripts::InputHelper
