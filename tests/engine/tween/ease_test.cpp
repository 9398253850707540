#include "engine/tween/ease.h"

#include <gtest/gtest.h>

namespace airlift {
namespace {

// Expected values from Robert Penner's easing equations (as tabulated on easings.net):
// linear t, in-cubic t^3, in-out-cubic 4t^3 below one half and 1 - (2 - 2t)^3 / 2 above,
// out-quad 1 - (1 - t)^2.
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
                      EaseCase{Ease::OutQuad, 0.8f, 0.96f}, EaseCase{Ease::OutQuad, 1.0f, 1.0f}));

// Progress outside [0, 1] (a late frame, a negative delay remainder) clamps to the ends.
TEST(Ease, ClampsOutsideUnitRange) {
  for (Ease e :
       {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic}) {
    EXPECT_EQ(EaseValue(e, -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(e, 1.5f), 1.0f);
  }
}

}  // namespace
}  // namespace airlift
