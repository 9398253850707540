/*
 * Steps CounterAnimationWithStep from a start to an end value and compares every text its label
 * shows along the way. UpdateStep returns true while there is more to count and false on the step
 * that reaches the end, so the last text has to be collected separately. The counter must also go
 * on when its label is destroyed or was never given.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/text_label.h"
#include "framework/ui_progress/counter_animation_with_step.h"
#include "tests/support/scene_harness.h"

namespace Template::Scripts::Utils::Animation {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct CountCase {
  const char* name;
  std::int32_t start;
  std::int32_t end;
  std::int32_t step;
  std::vector<std::string> shown;  // after construction, then after each step until the end
};

class Counter : public ::testing::TestWithParam<CountCase> {};

TEST_P(Counter, CountsToTheEndWithoutPassingIt) {
  airlift::testing::SceneHarness harness;
  auto& label = harness.NewScene().CreateObject("label").AddComponent<airlift::TextLabel>();
  const CountCase& c = GetParam();
  CounterAnimationWithStep counter(c.start, c.end, c.step, &label);
  std::vector<std::string> shown{label.text};
  while (counter.UpdateStep()) shown.push_back(label.text);
  // The loop stops on the step that reaches the end without storing its text: for 0 to 10 by 3 it
  // collects up to 9, and 10 is added here. A counter that starts at its end adds nothing.
  if (shown.size() < c.shown.size()) shown.push_back(label.text);
  EXPECT_EQ(shown, c.shown);
  EXPECT_TRUE(counter.IsFinished());
  EXPECT_FALSE(counter.UpdateStep());
  EXPECT_EQ(label.text, c.shown.back());
}

// The widest case goes from -2147483648 to -1 and 2147483646. Another full step would overflow 32
// bits, so the counter has to stop at the end value instead.
INSTANTIATE_TEST_SUITE_P(
    Counts, Counter,
    ::testing::Values(CountCase{"Up", 0, 10, 3, {"0", "3", "6", "9", "10"}},
                      CountCase{"Down", 10, 0, 4, {"10", "6", "2", "0"}},
                      CountCase{"AlreadyThere", 7, 7, 1, {"7"}},
                      CountCase{"StepZeroJumps", 5, 500, 0, {"5", "500"}},
                      CountCase{"NegativeStepJumps", 5, -500, -3, {"5", "-500"}},
                      CountCase{"AcrossTheWholeRange", kMin, kMax, kMax,
                                {"-2147483648", "-1", "2147483646", "2147483647"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CounterWithoutLabel, GoesOnWhenTheLabelIsGone) {
  airlift::testing::SceneHarness harness;
  airlift::SceneObject& object = harness.NewScene().CreateObject("label");
  CounterAnimationWithStep counter(0, 2, 1, &object.AddComponent<airlift::TextLabel>());
  harness.ActiveScene().Destroy(object);
  // The frame lets the destruction take effect before the counter is stepped.
  harness.Step();
  EXPECT_TRUE(counter.UpdateStep());
  EXPECT_FALSE(counter.UpdateStep());
  EXPECT_EQ(counter.Current(), 2);
  CounterAnimationWithStep unlabelled(3, 1, 1, nullptr);
  EXPECT_TRUE(unlabelled.UpdateStep());
  EXPECT_EQ(unlabelled.Current(), 2);
}

}  // namespace
}  // namespace Template::Scripts::Utils::Animation
