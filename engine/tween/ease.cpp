/*
 * Maps linear progress to eased progress, one closed formula per curve.
 */
#include "engine/tween/ease.h"

namespace airlift {

// Polynomial eases after Robert Penner's easing equations.
float EaseValue(Ease ease, float t) {
  // Clamping first makes both ends exact and keeps the formulas within (0, 1).
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad: {
      if (t < 0.5f) return 2.0f * t * t;
      // The second half mirrors the first: t = 0.75 gives u = 0.5 and 1 - 0.125 = 0.875.
      const float u = -2.0f * t + 2.0f;
      return 1.0f - u * u * 0.5f;
    }
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = -2.0f * t + 2.0f;
      return 1.0f - u * u * u * 0.5f;
    }
    case Ease::InOutSmooth:
      return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
  }
  return t;
}

}  // namespace airlift
