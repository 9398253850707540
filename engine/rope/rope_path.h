#pragma once

namespace airlift {

class RopeActor;

// A rope stretched along its particles by more than this share of its rest length is taut:
// held at both ends it can be pulled in no further along the path it lies on (over an
// edge, round a box), only through what it lies on.
inline constexpr float kTautAllowance = 0.005f;

// The rope's length along its particles now, m: its rest length and what it is stretched by,
// or less where it is folded. Infinite or NaN when a particle is.
float PathLength(const RopeActor& rope);

// PathLength beyond the rest length by more than `allowance` of it. A slack rope being pulled
// in keeps its elements at their rest lengths and its sag shrinks; only a rope that can follow
// no further is stretched. False for a rope without elements or whose path is not finite.
bool IsTaut(const RopeActor& rope, float allowance = kTautAllowance);

}  // namespace airlift
