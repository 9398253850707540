#pragma once

#include "engine/core/engine.h"
#include "engine/render/font.h"

namespace airlift {

// The font UI layout measures text with (the one the renderer draws with: Font::DefaultPath()).
// Loaded on first use, once per engine.
class UiFont final : public EngineService {
 public:
  // A font that failed to load is logged once and measures every text as zero.
  const Font& Get();
  // The engine's UI font, installed on first use; with no engine, an empty font.
  static const Font& Of(Engine* engine);

 private:
  Font _font;
  bool _tried = false;
};

}  // namespace airlift
