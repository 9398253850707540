/*
 * Loads the UI font on demand and shares it as an engine service.
 */
#include "engine/ui/ui_font.h"

#include <memory>
#include <string>

#include "engine/core/log.h"

namespace airlift {

const Font& UiFont::Get() {
  if (!_tried) {
    // Set before loading, so a failed load is neither retried nor logged again on later calls.
    _tried = true;
    std::string error;
    if (!_font.Load(Font::DefaultPath(), &error)) Log::Error("UI font: " + error + "; text measures as empty");
  }
  return _font;
}

const Font& UiFont::Of(Engine* engine) {
  if (!engine) {
    static const Font empty;
    return empty;
  }
  UiFont* font = engine->FindService<UiFont>();
  if (!font) font = &engine->SetService(std::make_unique<UiFont>());
  return font->Get();
}

}  // namespace airlift
