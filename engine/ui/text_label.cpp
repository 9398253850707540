/*
 * Draws a string inside the rectangle its element is given, and measures the same string for
 * layout. Each nine-way alignment is split into a horizontal and a vertical part before it reaches
 * the frame. Measuring uses the plain font size, while drawing multiplies it by the placement's
 * scale.
 */
#include "engine/ui/text_label.h"

#include "engine/reflect/type_registry.h"
#include "engine/render/render_frame.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_font.h"

namespace airlift {
namespace {
const TypeRegistration<TextLabel> registration("TextLabel");

TextAlign AlignX(UiAlignment a) {
  const float f = HorizontalFactor(a);
  // The factor is exactly 0, 0.5 or 1, so == is reliable here: MiddleRight is 5, 5 % 3 is 2, and 2
  // * 0.5 gives 1, hence End.
  return f == 0.0f ? TextAlign::Start : (f == 1.0f ? TextAlign::End : TextAlign::Centre);
}

// The frame's vertical Start is the bottom.
TextAlign AlignY(UiAlignment a) {
  const float f = VerticalFactor(a);
  return f == 0.0f ? TextAlign::Start : (f == 1.0f ? TextAlign::End : TextAlign::Centre);
}
}  // namespace

void TextLabel::Describe(TypeBuilder<TextLabel>& t) {
  t.Base<Graphic>()
      .Field("text", &TextLabel::text)
      .Field("fontSize", &TextLabel::fontSize)
      .Field("alignment", &TextLabel::alignment);
}

glm::vec2 TextLabel::PreferredSize() const { return UiFont::Of(GetEngine()).Measure(text, fontSize); }

void TextLabel::Emit(RenderFrame& frame, const UiPlacement& placement, float groupAlpha) const {
  if (text.empty()) return;
  // Text is drawn upright: the renderer turns quads but not glyph runs.
  frame.AddText(text, placement.center - placement.size * 0.5f, placement.size, fontSize * placement.scale,
                DrawnColor(groupAlpha), AlignX(alignment), AlignY(alignment));
}

}  // namespace airlift
