/*
 * Sets the canvas's width-or-height match from the screen's shape, on waking and again each frame,
 * so a resized window is picked up without an event.
 */
#include "game/flow/canvas_fit.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/canvas.h"

static const airlift::TypeRegistration<CanvasFit> registration("CanvasFit");

void CanvasFit::Describe(airlift::TypeBuilder<CanvasFit>& t) { t.Base<airlift::Behaviour>(); }

float CanvasFit::MatchFor(float screenWidth, float screenHeight, float referenceWidth, float referenceHeight) {
  // A zero height would divide by zero below, so it falls back to matching width.
  if (screenHeight <= 0.0f || referenceHeight <= 0.0f) return 0.0f;
  // 1920x1080 against 1080x1920 gives 1.78 > 0.56, so 1; equal shapes give 0.
  return screenWidth / screenHeight > referenceWidth / referenceHeight ? 1.0f : 0.0f;
}

void CanvasFit::Fit() {
  auto* canvas = Owner().GetComponent<airlift::Canvas>();
  const airlift::Engine* engine = GetEngine();
  const airlift::Screen* screen = engine ? engine->FindService<airlift::Screen>() : nullptr;
  if (!canvas || !screen) return;
  canvas->matchWidthOrHeight =
      MatchFor(static_cast<float>(screen->size.x), static_cast<float>(screen->size.y), canvas->referenceResolution.x,
               canvas->referenceResolution.y);
}
