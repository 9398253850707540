#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/engine.h"  // drawable.h needs EngineService
#include "engine/render/drawable.h"

namespace airlift {

template <class C>
class TypeBuilder;
class ParticleEffect;

// Draws a ParticleEffect's live particles as camera-facing soft discs.
class ParticleRenderer final : public Component, public Drawable {
 public:
  // Empty: the effect on the same object.
  Ref<ParticleEffect> effect;
  float sizeScale = 1.0f;
  // Fraction of each particle's life, at its end, over which it fades out (0: no fade).
  float fadeOut = 0.3f;

  void Draw(RenderFrame& frame, const DrawContext& context) override;

  static void Describe(TypeBuilder<ParticleRenderer>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace airlift
