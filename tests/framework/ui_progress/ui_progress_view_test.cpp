/*
 * Loads a small scene and checks that progress signals fired on its bus reach the panel's bar,
 * labels and visibility. The fixture steps one frame so that the scene wires itself, then looks up
 * the bus that the tests fire on. Results are read from the scene objects straight after a fire,
 * with no frame between, so the view has to apply a signal at once. A last test follows a scale
 * animation over time.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"
#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"
#include "framework/ui_progress/ui_progress_data.h"
#include "framework/ui_progress/ui_progress_view_bar.h"
#include "tests/support/scene_harness.h"

namespace Template::Scripts::UI::Progress {
namespace {

class ProgressPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.Load("scenes/progress.json"));
    // An error logged while loading would otherwise show up only later, as a puzzling wrong value.
    for (const auto& line : harness.Log().Lines()) EXPECT_NE(line.level, airlift::LogLevel::Error) << line.text;
    harness.Step();  // the bootstrap wires the view to the bus
    // The injection list holds objects of several kinds, so the cast picks out the bus. The local
    // bus hides the member, hence this->bus.
    for (const auto& entry : DI::MonoDI::Instance->InjectionList()) {
      if (auto* bus = dynamic_cast<Signal::SignalBus*>(entry.Get())) this->bus = bus;
    }
    // A fatal failure in SetUp keeps the test body from running, so no test dereferences a null
    // bus.
    ASSERT_NE(bus, nullptr);
  }
  airlift::SceneObject& Object(const char* path) { return *harness.Find(path); }
  const airlift::RectTransform& Bar() { return *Object("Canvas/Panel/Bar").GetComponent<airlift::RectTransform>(); }
  std::string Text(const char* path) { return Object(path).GetComponent<airlift::TextLabel>()->text; }

  airlift::testing::SceneHarness harness{{AIRLIFT_SOURCE_DIR "/tests/framework/ui_progress/data"}};
  // Not owned: it points at an object of the loaded scene's injection list.
  Signal::SignalBus* bus = nullptr;
};

struct BarCase {
  const char* name;
  float progress;
  float width;  // canvas units, of the 400 measured
};

// ProgressPanel is already a gtest Test, so only the parameter interface is added.
class ProgressBar : public ProgressPanel, public ::testing::WithParamInterface<BarCase> {};

// The width is the progress times the measured 400, so 0.5 gives 200 and 1.5 gives 600. The height
// must stay at 30.
TEST_P(ProgressBar, TheBarIsThatFractionOfItsMeasuredWidth) {
  EXPECT_EQ(Object("Canvas/Panel").GetComponent<UiProgressViewBar>()->TotalBarLength(), 400.0f);
  bus->Fire(UiProgressData{true, GetParam().progress, 3, 4});
  EXPECT_FLOAT_EQ(Bar().sizeDelta.x, GetParam().width);
  EXPECT_EQ(Bar().sizeDelta.y, 30.0f);
  EXPECT_EQ(Text("Canvas/Panel/Current"), "3");
  EXPECT_EQ(Text("Canvas/Panel/Next"), "4");
}

INSTANTIATE_TEST_SUITE_P(Fractions, ProgressBar,
                         ::testing::Values(BarCase{"Half", 0.5f, 200.0f}, BarCase{"Empty", 0.0f, 0.0f},
                                           BarCase{"Full", 1.0f, 400.0f},
                                           // not clamped
                                           BarCase{"PastTheEnd", 1.5f, 600.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Being hidden must not stop the update: 0.25 of 400 is 100, and both numbers change while the
// panel is inactive. The second signal shows that a hidden panel can still be brought back.
TEST_F(ProgressPanel, AHiddenPanelStillTakesTheNewNumbers) {
  bus->Fire(UiProgressData{false, 0.25f, 12, -1});
  EXPECT_FALSE(Object("Canvas/Panel").ActiveSelf());
  EXPECT_FLOAT_EQ(Bar().sizeDelta.x, 100.0f);
  EXPECT_EQ(Text("Canvas/Panel/Current"), "12");
  EXPECT_EQ(Text("Canvas/Panel/Next"), "-1");
  bus->Fire(UiProgressData{true, 0.25f, 12, 13});
  EXPECT_TRUE(Object("Canvas/Panel").ActiveSelf());
}

// A view that still listened would hide the panel and write 1. The panel stays active and the
// label keeps its "?".
TEST_F(ProgressPanel, ADestroyedViewHearsNoMore) {
  harness.ActiveScene().Destroy(Object("Canvas/ProgressView"));
  harness.Step();
  bus->Fire(UiProgressData{false, 0.5f, 1, 2});
  EXPECT_TRUE(Object("Canvas/Panel").ActiveSelf());
  EXPECT_EQ(Text("Canvas/Panel/Current"), "?");
}

// Scale from 0 to 1 over 0.3 s with the tweens' default ease, starting before the first frame.
TEST_F(ProgressPanel, APopObjectReachesFullScaleAfterItsPopTime) {
  const airlift::Transform& pop = Object("Canvas/Pop").GetTransform();
  // SetUp ran one frame already; the tween runs from that frame on.
  const float early = pop.LocalScale().x;
  EXPECT_GT(early, 0.0f);
  harness.StepSeconds(0.1);
  EXPECT_GT(pop.LocalScale().x, early);
  EXPECT_LT(pop.LocalScale().x, 1.0f);
  harness.StepSeconds(0.2);
  // The steps of 0.1 and 0.2 seconds complete the 0.3 on top of the frame from SetUp. The
  // comparison is exact, so the tween has to end on its target and not merely near it.
  EXPECT_EQ(pop.LocalScale(), glm::vec3(1.0f));
}

}  // namespace
}  // namespace Template::Scripts::UI::Progress
