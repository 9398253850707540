#pragma once

namespace airlift::testing {

// The tests' fixed step: one frame of 1/60 s, solved in eight substeps, under standard gravity.
inline constexpr float kDt = 1.0f / 60.0f;
inline constexpr int kSubsteps = 8;
inline constexpr float kG = 9.81f;

}  // namespace airlift::testing
