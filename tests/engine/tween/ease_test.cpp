#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace airlift {
namespace {

// Expected values from Robert Penner's easing equations (as tabulated on easings.net):
// linear t, in-cubic t^3, in-out-cubic 4t^3 below one half and 1 - (2 - 2t)^3 / 2 above,
// out-quad 1 - (1 - t)^2; in-out-smooth is Perlin's smootherstep, 6t^5 - 15t^4 + 10t^3.
struct EaseCase {
  Ease ease;
  float t;
  float expected;
};

class EaseTable : public ::testing::TestWithParam<EaseCase> {};

TEST_P(EaseTable, MatchesFormula) {
  const EaseCase& c = GetParam();
  EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, EaseTable,
    ::testing::Values(EaseCase{Ease::Linear, 0.0f, 0.0f}, EaseCase{Ease::Linear, 0.3f, 0.3f},
                      EaseCase{Ease::Linear, 1.0f, 1.0f}, EaseCase{Ease::InCubic, 0.5f, 0.125f},
                      EaseCase{Ease::InCubic, 0.2f, 0.008f}, EaseCase{Ease::InCubic, 0.9f, 0.729f},
                      EaseCase{Ease::InOutCubic, 0.25f, 0.0625f}, EaseCase{Ease::InOutCubic, 0.5f, 0.5f},
                      EaseCase{Ease::InOutCubic, 0.75f, 0.9375f}, EaseCase{Ease::InOutCubic, 0.9f, 0.996f},
                      EaseCase{Ease::OutQuad, 0.25f, 0.4375f}, EaseCase{Ease::OutQuad, 0.5f, 0.75f},
                      EaseCase{Ease::OutQuad, 0.8f, 0.96f}, EaseCase{Ease::OutQuad, 1.0f, 1.0f},
                      EaseCase{Ease::InOutSmooth, 0.25f, 0.103515625f}, EaseCase{Ease::InOutSmooth, 0.5f, 0.5f},
                      EaseCase{Ease::InOutSmooth, 0.75f, 0.896484375f}));

// The smooth ease, sampled as a camera's frames would see it: it leaves and arrives at rest
// (no speed, no acceleration), never runs backwards or past its end, and its acceleration
// changes only a little from one sample to the next, where the cubic's flips sign in its
// middle (its jump is 24 in these units).
TEST(Ease, InOutSmoothStartsAndStopsWithoutAJumpInSpeedOrAcceleration) {
  constexpr int kSteps = 200;
  constexpr float h = 1.0f / kSteps;
  auto speed = [](Ease e, float t) { return (EaseValue(e, t + h) - EaseValue(e, t)) / h; };
  auto acceleration = [&](Ease e, float t) { return (speed(e, t + h) - speed(e, t)) / h; };
  EXPECT_NEAR(speed(Ease::InOutSmooth, 0.0f), 0.0f, 0.01f);
  EXPECT_NEAR(speed(Ease::InOutSmooth, 1.0f - h), 0.0f, 0.01f);
  EXPECT_NEAR(acceleration(Ease::InOutSmooth, 0.0f), 0.0f, 1.0f);
  EXPECT_NEAR(acceleration(Ease::InOutSmooth, 1.0f - 2 * h), 0.0f, 1.0f);
  float previous = 0.0f, largestChange = 0.0f, peakSpeed = 0.0f;
  for (int i = 0; i + 2 <= kSteps; ++i) {
    const float t = i * h;
    EXPECT_GE(EaseValue(Ease::InOutSmooth, t + h), EaseValue(Ease::InOutSmooth, t)) << t;
    EXPECT_LE(EaseValue(Ease::InOutSmooth, t), 1.0f);
    peakSpeed = std::max(peakSpeed, speed(Ease::InOutSmooth, t));
    const float a = acceleration(Ease::InOutSmooth, t);
    if (i > 0) largestChange = std::max(largestChange, std::abs(a - previous));
    previous = a;
  }
  EXPECT_NEAR(peakSpeed, 1.875f, 0.01f) << "15/8 at the middle";
  EXPECT_LT(largestChange, 1.0f);
  EXPECT_GT(std::abs(acceleration(Ease::InOutCubic, 0.5f) - acceleration(Ease::InOutCubic, 0.5f - 2 * h)), 20.0f);
}

// Progress outside [0, 1] (a late frame, a negative delay remainder) clamps to the ends.
TEST(Ease, ClampsOutsideUnitRange) {
  for (Ease e :
       {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic,
        Ease::InOutSmooth}) {
    EXPECT_EQ(EaseValue(e, -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(e, 1.5f), 1.0f);
  }
}

}  // namespace
}  // namespace airlift
