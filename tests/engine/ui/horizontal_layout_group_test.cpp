#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/horizontal_layout_group.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/field_round_trip.h"

namespace airlift::ui_test {
namespace {

// A 500x200 strip at the centre of a 1080x1920 screen (scale 1: units are pixels), its left
// edge at x = 290 and bottom at y = 860, holding three 100x50 children.
struct RowCase {
  const char* name;
  float spacing;
  UiPadding padding;
  UiAlignment alignment;
  bool controlWidth, expandWidth, controlHeight, expandHeight;
  std::vector<float> lefts;  // of each child, from the strip's left edge
  float width, height;       // of each child
  float bottom;              // of each child, from the strip's bottom edge
};

class HorizontalLayout : public UiFixture, public ::testing::WithParamInterface<RowCase> {};

TEST_P(HorizontalLayout, PlacesChildrenInARow) {
  const RowCase& c = GetParam();
  SetScreen(1080, 1920);
  SceneObject& canvas = MakeCanvas();
  RectTransform& strip = MakeElement(canvas, "strip", {0, 0}, {500, 200});
  auto& group = strip.Owner().AddComponent<HorizontalLayoutGroup>();
  group.spacing = c.spacing;
  group.padding = c.padding;
  group.childAlignment = c.alignment;
  group.childControlWidth = c.controlWidth;
  group.childForceExpandWidth = c.expandWidth;
  group.childControlHeight = c.controlHeight;
  group.childForceExpandHeight = c.expandHeight;
  std::vector<RectTransform*> children;
  for (int i = 0; i < 4; ++i) {
    // Different anchors and pivots: the layout must not depend on them.
    RectTransform& child = MakeElement(strip.Owner(), "c" + std::to_string(i), {0, 0}, {100, 50},
                                       i == 1 ? glm::vec2(0, 1) : glm::vec2(0.5f), i == 1 ? glm::vec2(0, 1) : glm::vec2(0.5f));
    if (i == 2) child.pivot = {0, 0};
    children.push_back(&child);
  }
  children[3]->Owner().SetActive(false);  // inactive children take no place
  children.pop_back();
  engine.Frame();

  for (size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    const UiRect r = children[i]->ScreenRect();
    EXPECT_NEAR(r.min.x - 290.0f, c.lefts[i], 1e-3);
    EXPECT_NEAR(r.Width(), c.width, 1e-3);
    EXPECT_NEAR(r.Height(), c.height, 1e-3);
    EXPECT_NEAR(r.min.y - 860.0f, c.bottom, 1e-3);
  }
}

using A = UiAlignment;
INSTANTIATE_TEST_SUITE_P(
    Rows, HorizontalLayout,
    ::testing::Values(
        RowCase{"spacing", 20, {}, A::UpperLeft, false, false, false, false, {0, 120, 240}, 100, 50, 150},
        RowCase{"padding", 20, {10, 0, 5, 0}, A::UpperLeft, false, false, false, false, {10, 130, 250}, 100, 50, 145},
        // Row of 340 centred in 500: starts at 80.
        RowCase{"centred", 20, {}, A::MiddleCenter, false, false, false, false, {80, 200, 320}, 100, 50, 75},
        RowCase{"right_bottom", 20, {0, 10, 0, 4}, A::LowerRight, false, false, false, false, {150, 270, 390}, 100, 50, 4},
        // Inner width 480 minus two gaps of 10, shared by three: 153.33 each.
        RowCase{"control_expand", 10, {10, 10, 0, 0}, A::UpperLeft, true, true, false, false,
                {10, 10 + 163.3333f, 10 + 2 * 163.3333f}, 153.3333f, 50, 150},
        // Uncontrolled children keep their width and sit at the left of equal slots of 160.
        RowCase{"expand_only", 10, {}, A::UpperLeft, false, true, false, false, {0, 170, 340}, 100, 50, 150},
        RowCase{"control_height", 0, {0, 0, 20, 30}, A::UpperLeft, false, false, true, true, {0, 100, 200}, 100, 150, 30}),
    [](const auto& info) { return std::string(info.param.name); });


TEST(HorizontalLayoutGroupFields, PaddingWritesTheShortFormItReads) {
  const airlift::testing::WriteBackCase cases[] = {
      {"HorizontalLayoutGroup", "padding", R"({"left": 10, "top": 4.5})", nullptr},
      {"HorizontalLayoutGroup", "padding", R"({"left": 0, "right": 2})", R"({"right": 2})"},
      {"HorizontalLayoutGroup", "padding", "{}", nullptr},
      // Under "set" the omitted sides would keep the template's.
      {"HorizontalLayoutGroup", "padding", R"({"left": 10})", R"({"left": 10, "right": 0, "top": 0, "bottom": 0})",
       false},
  };
  airlift::testing::ExpectEachWritesBack(cases);
}

}  // namespace
}  // namespace airlift::ui_test
