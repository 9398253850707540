/*
 * Queues a label on the current frame, or does nothing when there is none.
 */
#include "engine/render/gui.h"

#include "engine/render/render_frame.h"

namespace airlift {

void Gui::Label(glm::vec2 position, std::string_view text, float fontSize, const Color& color) {
  if (_frame) _frame->AddLabel(text, position, fontSize, {color.r, color.g, color.b, color.a});
}

}  // namespace airlift
