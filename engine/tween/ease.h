#pragma once

namespace airlift {

// Easing curves of tweens. OutQuad is the default of every tween. InOutSmooth (the quintic
// 6t^5 - 15t^4 + 10t^3) starts and stops with neither speed nor acceleration and has no jump in
// acceleration anywhere, where InOutCubic's flips at its middle: for moves the eye follows
// whole, such as a camera's.
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, InOutSmooth };

// Eased progress for linear progress t in [0, 1]; 0 at 0 and 1 at 1 for every ease.
float EaseValue(Ease ease, float t);

}  // namespace airlift
