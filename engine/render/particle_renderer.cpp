/*
 * Copies the live particles of an effect into the frame, one camera-facing disc each, fading them
 * near the end of life. As with other drawables, enabling and disabling add and remove it in the
 * scene's DrawableRegistry.
 */
#include "engine/render/particle_renderer.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/fx/particle_effect.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<ParticleRenderer> registration("ParticleRenderer");
}  // namespace

void ParticleRenderer::Describe(TypeBuilder<ParticleRenderer>& t) {
  t.Base<Component>();
  t.Field("effect", &ParticleRenderer::effect);
  t.Field("sizeScale", &ParticleRenderer::sizeScale);
  t.Field("fadeOut", &ParticleRenderer::fadeOut);
}

void ParticleRenderer::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<DrawableRegistry>().Add(*this);
}

void ParticleRenderer::OnDisable() {
  if (Scene* scene = GetScene()) scene->Service<DrawableRegistry>().Remove(*this);
}

void ParticleRenderer::Draw(RenderFrame& frame, const DrawContext&) {
  const ParticleEffect* source = effect ? effect.Get() : Owner().GetComponent<ParticleEffect>();
  if (!source) return;
  // Parallel arrays: index i is the same particle in all five, so they must be equally long.
  const auto positions = source->Positions();
  const auto sizes = source->Sizes();
  const auto colors = source->Colors();
  const auto ages = source->Ages();
  const auto lifetimes = source->Lifetimes();
  for (size_t i = 0; i < positions.size(); ++i) {
    float alpha = colors[i].a;
    if (fadeOut > 0.0f && lifetimes[i] > 0.0f) {
      // With lifetime 2, age 1.7 and fadeOut 0.3, left is 0.15 and alpha is halved.
      const float left = 1.0f - ages[i] / lifetimes[i];
      alpha *= std::clamp(left / fadeOut, 0.0f, 1.0f);
    }
    frame.AddParticle(positions[i], sizes[i] * sizeScale, {colors[i].r, colors[i].g, colors[i].b, alpha});
  }
}

}  // namespace airlift
