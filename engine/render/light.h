#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/render/render_frame.h"

namespace airlift {

template <class C>
class TypeBuilder;

// The scene's directional light: it shines along its object's forward axis (local -z).
// The render system uses the first live one in scene order; without any, a soft default
// light from the upper left.
class Light final : public Component {
 public:
  Color color{1.0f, 0.96f, 0.9f, 1.0f};
  float intensity = 1.0f;
  bool shadows = true;
  float shadowStrength = 0.7f;   // 0: no darkening, 1: direct light fully blocked
  float shadowDistance = 40.0f;  // metres of view the shadow map covers
  // Ambient light from the sky (surfaces facing up) and from the ground (facing down).
  Color skyColor{0.62f, 0.72f, 0.86f, 1.0f};
  Color groundColor{0.42f, 0.38f, 0.34f, 1.0f};

  // The first live light of `scene`, or null.
  static Light* Find(const Scene& scene);

  RenderLight ToRenderLight() const;

  static void Describe(TypeBuilder<Light>& t);
};

}  // namespace airlift
