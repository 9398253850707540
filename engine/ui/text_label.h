#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/ui/graphic.h"
#include "engine/ui/ui_alignment.h"

namespace airlift {

// A line (or lines, split at '\n') of text laid out inside the element's rectangle.
class TextLabel final : public Graphic {
 public:
  static void Describe(TypeBuilder<TextLabel>& t);

  std::string text;
  // Canvas units: the line height, ascender to descender.
  float fontSize = 36.0f;
  UiAlignment alignment = UiAlignment::MiddleCenter;

  // The size the text needs, in canvas units, measured with the UI font.
  glm::vec2 PreferredSize() const;

  void Emit(RenderFrame& frame, const UiPlacement& placement, float groupAlpha) const override;
};

}  // namespace airlift
