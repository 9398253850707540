/*
 * Drives two buttons with a scripted pointer and checks which gestures click, which button gets
 * them and how the button looks meanwhile. The fixture builds a canvas with a panel holding both
 * buttons, and their listeners append to a shared list of clicks that the tests compare. Pointer
 * events are set first and take effect when the engine runs a frame. The last tests deal with the
 * onClick field instead, as it is written to JSON.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text_label.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/field_round_trip.h"

namespace airlift::ui_test {
namespace {

// Two buttons side by side on a 540x960 screen (scale 0.5), each 200x200 units.
const glm::vec2 kOnA(220, 480);
// The screen's centre is x = 270 and 100 units are 50 pixels, so A is centred on 220 and spans 170
// to 270, and B is centred on 320 and spans 270 to 370.
const glm::vec2 kOnB(320, 480);
// Over neither button, though still within the panel, whose 1080x1920 units fill the screen.
const glm::vec2 kOff(20, 20);

class ButtonTest : public UiFixture {
 protected:
  ButtonTest() {
    SceneObject& canvas = MakeCanvas();
    panel = &MakeElement(canvas, "panel", {0, 0}, {1080, 1920}).Owner();
    a = &MakeButton("A", {-100, 0});
    b = &MakeButton("B", {100, 0});
    a->AddListener([this] { clicks.push_back("A"); });
    b->AddListener([this] { clicks.push_back("B"); });
  }

  // The button goes on the same object as its image, which is the graphic it tints.
  Button& MakeButton(const std::string& name, glm::vec2 at) {
    Image& image = MakeImage(*panel, name, at, {200, 200});
    return image.Owner().AddComponent<Button>();
  }

  // Runs a frame after the event so that the press is handled before the test goes on. Tests that
  // need several events in one frame use the pointer directly.
  void Press(glm::vec2 p) {
    pointer.Press(p);
    engine.Frame();
  }
  void Release(glm::vec2 p) {
    pointer.Release(p);
    engine.Frame();
  }

  SceneObject* panel = nullptr;
  Button* a = nullptr;
  Button* b = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(ButtonTest, PressAndReleaseOverTheSameButtonClicksOnce) {
  Press(kOnA);
  EXPECT_TRUE(clicks.empty()) << "a press alone is not a click";
  EXPECT_EQ(EventSystem::Of(*scene).PressedButton(), a);
  Release(kOnA);
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});
  // A further frame without pointer events must not repeat the click.
  engine.Frame();
  EXPECT_EQ(clicks.size(), 1u);
}

// Pointer paths that must not click.
struct NoClickCase {
  const char* name;
  glm::vec2 press, release;
};

// ButtonTest already brings the testing::Test base, so only the parameter interface is added.
class ButtonNoClick : public ButtonTest, public ::testing::WithParamInterface<NoClickCase> {};

TEST_P(ButtonNoClick, DoesNotClick) {
  Press(GetParam().press);
  Release(GetParam().release);
  EXPECT_TRUE(clicks.empty());
}

INSTANTIATE_TEST_SUITE_P(Paths, ButtonNoClick,
                         ::testing::Values(NoClickCase{"press_a_release_b", kOnA, kOnB},
                                           NoClickCase{"press_off_release_a", kOff, kOnA},
                                           NoClickCase{"press_a_release_off", kOnA, kOff}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, PressAndReleaseInOneFrameClicks) {
  // Both events arrive before the frame runs, so by then the pointer is up again. Looking only at
  // its current state would miss the click.
  pointer.Press(kOnB);
  pointer.Release(kOnB);
  engine.Frame();
  EXPECT_EQ(clicks, std::vector<std::string>{"B"});
}

TEST_F(ButtonTest, LeavingAndComingBackBeforeTheReleaseStillClicks) {
  Press(kOnA);
  // Leaving the button clears its pressed look but not its claim on the press, so a release back
  // over it still counts.
  pointer.MoveTo(kOff);
  engine.Frame();
  EXPECT_FALSE(a->IsPressed()) << "the pressed look follows the pointer";
  Release(kOnA);
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});
}

// Ways of switching button A off; a press and release on it must then do nothing, and the
// press must not fall through to what lies below.
enum class SwitchOff { NotInteractable, GroupNotInteractable, ParentGroupNotInteractable, ComponentDisabled };

class ButtonSwitchedOff : public ButtonTest, public ::testing::WithParamInterface<SwitchOff> {};

// With the first three ways A still receives the press and swallows it, so neither A nor the panel
// clicks. A disabled component no longer takes part, so the search goes on to the parent and the
// panel's button clicks.
TEST_P(ButtonSwitchedOff, DoesNotClick) {
  Button& below = a->Owner().Parent()->AddComponent<Button>();  // the panel as a button
  int belowClicks = 0;
  below.AddListener([&] { ++belowClicks; });
  switch (GetParam()) {
    case SwitchOff::NotInteractable: a->interactable = false; break;
    case SwitchOff::GroupNotInteractable: a->Owner().AddComponent<CanvasGroup>().interactable = false; break;
    case SwitchOff::ParentGroupNotInteractable: panel->AddComponent<CanvasGroup>().interactable = false; break;
    case SwitchOff::ComponentDisabled: a->SetEnabled(false); break;
  }
  Press(kOnA);
  Release(kOnA);
  EXPECT_TRUE(clicks.empty());
  if (GetParam() == SwitchOff::ComponentDisabled) {
    EXPECT_EQ(belowClicks, 1) << "a disabled button is no handler: the click bubbles up";
  } else {
    EXPECT_FALSE(a->IsInteractable());
    EXPECT_EQ(belowClicks, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ButtonSwitchedOff,
                         ::testing::Values(SwitchOff::NotInteractable, SwitchOff::GroupNotInteractable,
                                           SwitchOff::ParentGroupNotInteractable, SwitchOff::ComponentDisabled));

TEST_F(ButtonTest, TurningNonInteractableBetweenPressAndReleaseCancelsTheClick) {
  Press(kOnA);
  // The press was accepted while A was interactable, so this needs the state to be looked at again
  // on release.
  a->interactable = false;
  Release(kOnA);
  EXPECT_TRUE(clicks.empty());
}

TEST_F(ButtonTest, AChildLabelPassesThePressToItsButton) {
  // Centred on A and 75x30 pixels large, so it lies under the pointer at kOnA. It has no button of
  // its own, and the press has to climb to its parent.
  RectTransform& caption = MakeElement(a->Owner(), "caption", {0, 0}, {150, 60});
  caption.Owner().AddComponent<TextLabel>().text = "Play";
  Press(kOnA);
  Release(kOnA);
  EXPECT_EQ(clicks, std::vector<std::string>{"A"});
}

TEST_F(ButtonTest, ListenersRunInOrderAndCanBeRemoved) {
  std::vector<int> order;
  // Drops the listener the fixture added, leaving just the three below.
  a->RemoveAllListeners();
  const auto first = a->AddListener([&] { order.push_back(1); });
  a->AddListener([&] { throw std::runtime_error("boom"); });
  a->AddListener([&] { order.push_back(3); });
  LogCapture log;
  a->Click();
  EXPECT_EQ(order, (std::vector<int>{1, 3})) << "a throwing listener does not stop the others";
  EXPECT_TRUE(log.Contains("boom"));
  EXPECT_TRUE(log.Contains("A")) << "the message names the button";

  EXPECT_TRUE(a->RemoveListener(first));
  // The id was used up by the first removal, so a second one finds nothing and reports false.
  EXPECT_FALSE(a->RemoveListener(first));
  order.clear();
  // The throwing listener is still registered, and the one after it must run again.
  a->Click();
  EXPECT_EQ(order, std::vector<int>{3});
}

TEST_F(ButtonTest, AListenerMayRemoveItselfOrHideItsPanel) {
  // Captured by reference, because the id is known only once AddListener has returned; the
  // listener reads it when it runs.
  Button::ListenerId self = 0;
  int runs = 0;
  self = a->AddListener([&] {
    ++runs;
    a->RemoveListener(self);
    // Hides the button while its own click is still being delivered.
    panel->SetActive(false);
  });
  Press(kOnA);
  Release(kOnA);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(clicks, std::vector<std::string>{"A"}) << "the other listener still ran";
  // Shows the panel again so that A can be clicked a second time; the count stays at 1 only if the
  // listener really removed itself.
  panel->SetActive(true);
  Press(kOnA);
  Release(kOnA);
  EXPECT_EQ(runs, 1);
}

TEST_F(ButtonTest, TintsItsGraphicWhilePressedAndWhenSwitchedOff) {
  Image& image = *a->Owner().GetComponent<Image>();
  Press(kOnA);
  EXPECT_TRUE(a->IsPressed());
  EXPECT_EQ(image.Tint(), a->pressedColor);
  Release(kOnA);
  EXPECT_EQ(image.Tint(), a->normalColor);
  panel->AddComponent<CanvasGroup>().interactable = false;
  // No pointer event follows the group's change, so the button has to pick up its new state from a
  // plain frame.
  engine.Frame();
  EXPECT_EQ(image.Tint(), a->disabledColor);
  // The tint multiplies the drawn colour.
  const RenderFrame frame = Draw();
  ASSERT_FALSE(frame.ui.empty());
  EXPECT_NEAR(frame.ui[0].colour.a, a->disabledColor.a, 1e-6);
}

TEST_F(ButtonTest, APointerOutsideAnyUiReachesNoButton) {
  EXPECT_EQ(EventSystem::Of(*scene).ButtonAt(kOff), nullptr);
  EXPECT_EQ(EventSystem::Of(*scene).ButtonAt(kOnB), b);
}


TEST(ButtonFields, OnClickWritesTheShortFormItReads) {
  const airlift::testing::WriteBackCase cases[] = {
      {"Button", "onClick", R"([{"target": "bot1/Hand", "method": "Click"}])", nullptr},
      {"Button", "onClick", "[]", nullptr},
  };
  // The call's target is the codec's hand, as the Button on it.
  airlift::testing::ExpectEachWritesBack(cases, [](airlift::testing::FieldRoundTrip& codec) {
    codec.hand.AddComponent<Button>();
  });
}

TEST(ButtonFields, ACallWithoutATargetIsRefused) {
  airlift::testing::FieldRoundTrip codec;
  Button button;
  // Has a method name but a null target, so just the target half of the rule is broken.
  button.onClick.push_back({nullptr, "Click"});
  // A default-constructed json is null: the refused call leaves no partial value, and the reason
  // goes to the codec's errors.
  EXPECT_EQ(codec.Written(button, "onClick"), nlohmann::json());
  EXPECT_EQ(codec.errors, std::vector<std::string>{"a click call needs a target and a method"});
}

}  // namespace
}  // namespace airlift::ui_test
