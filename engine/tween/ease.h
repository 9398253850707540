#pragma once

namespace airlift {

// Easing curves of tweens. OutQuad is the default of every tween.
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic };

// Eased progress for linear progress t in [0, 1]; 0 at 0 and 1 at 1 for every ease.
float EaseValue(Ease ease, float t);

}  // namespace airlift
