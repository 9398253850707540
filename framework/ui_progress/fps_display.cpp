/*
 * Keeps a running average of the frame time in Update and draws it in OnGui. LayoutFor and Text
 * work only from their arguments, so placement and wording can be checked without an engine.
 */
#include "framework/ui_progress/fps_display.h"

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/gui.h"

namespace Template::Scripts::Utils {

static const airlift::TypeRegistration<FPSDisplay> registration("FPSDisplay");

void FPSDisplay::Describe(airlift::TypeBuilder<FPSDisplay>& t) { t.Base<airlift::Behaviour>(); }

FPSDisplay::LabelLayout FPSDisplay::LayoutFor(glm::ivec2 screen) {
  LabelLayout layout;
  // Multiplies before the integer division, since 2 / 100 alone would be 0. A height of 1080 gives
  // 2160 / 100 = 21, and the strip's bottom lies at 1059.
  layout.fontSize = screen.y * 2 / 100;
  const float height = static_cast<float>(layout.fontSize);
  layout.size = {static_cast<float>(screen.x), height};
  layout.bottomLeft = {0.0f, static_cast<float>(screen.y) - height};
  return layout;
}

std::string FPSDisplay::Text(float frameSeconds) {
  const double seconds = frameSeconds;
  char text[64];
  std::snprintf(text, sizeof(text), "%.1f ms (%.0f fps)", seconds * 1000.0, 1.0 / seconds);
  return text;
}

void FPSDisplay::Update() {
  if (airlift::Engine* engine = GetEngine()) {
    // Goes a tenth of the way to the new step: from 0.020, a frame of 0.030 gives 0.021.
    deltaTime += (engine->GetTime().UnscaledDeltaTime() - deltaTime) * Smoothing;
  }
}

void FPSDisplay::OnGui() {
  airlift::Engine* engine = GetEngine();
  airlift::Gui* gui = engine ? engine->FindService<airlift::Gui>() : nullptr;
  if (!gui) return;
  const airlift::Screen* screen = engine->FindService<airlift::Screen>();
  // Without a Screen service, the size of a default Screen is used.
  const LabelLayout layout = LayoutFor(screen ? screen->size : airlift::Screen{}.size);
  // A label as tall as its font fills the strip, so its bottom-left is the strip's.
  gui->Label(layout.bottomLeft, Text(deltaTime), static_cast<float>(layout.fontSize), TextColor);
}

}  // namespace Template::Scripts::Utils
