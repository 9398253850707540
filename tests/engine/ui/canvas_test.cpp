/*
 * Builds small canvases in code, collects one frame with the fixture's Draw and checks the UiDraw
 * entries that come out: their order, pixel geometry, alpha and text. Layout is written in canvas
 * units, while expectations are in screen pixels, half as large on the default screen. The drawing
 * tests run no engine frame first, so a new element must come out placed from Draw alone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/canvas_group.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_font.h"
#include "tests/engine/ui/ui_fixture.h"

namespace airlift::ui_test {
namespace {

using CanvasDrawTest = UiFixture;

// Quads drawn, identified by their red channel.
std::vector<float> Reds(const RenderFrame& frame) {
  std::vector<float> reds;
  for (const UiDraw& d : frame.ui) reds.push_back(d.colour.r);
  return reds;
}

// Red serves as the tag that Reds reads back. Returning the same image lets a call wrap MakeImage
// and still yield the component.
Image& Tagged(Image& image, float red) {
  image.color = {red, 0, 0, 1};
  return image;
}

TEST_F(CanvasDrawTest, DrawsInHierarchyOrderSkippingWhatIsOff) {
  SceneObject& canvas = MakeCanvas();
  Image& back = Tagged(MakeImage(canvas, "back", {0, 0}, {500, 500}), 0.1f);
  Tagged(MakeImage(back.Owner(), "onBack", {0, 0}, {100, 100}), 0.2f);
  Image& hidden = Tagged(MakeImage(canvas, "hidden", {0, 0}, {100, 100}), 0.3f);
  Tagged(MakeImage(hidden.Owner(), "underHidden", {0, 0}, {100, 100}), 0.35f);
  Image& off = Tagged(MakeImage(canvas, "off", {0, 0}, {100, 100}), 0.4f);
  Tagged(MakeImage(canvas, "front", {0, 0}, {100, 100}), 0.5f);
  // Deactivating the object takes its child 0.35 out as well, whereas disabling below stops just
  // the one Image component.
  hidden.Owner().SetActive(false);
  off.SetEnabled(false);

  // Canvases are made in the order 0, 5, -1, so creation order alone could not give the expected
  // list.
  SceneObject& overlay = MakeCanvas("Overlay", 5);
  Tagged(MakeImage(overlay, "top", {0, 0}, {10, 10}), 0.9f);
  SceneObject& under = MakeCanvas("Under", -1);
  Tagged(MakeImage(under, "bottom", {0, 0}, {10, 10}), 0.05f);

  // Exact float comparison works because each red is the same literal, passed through unchanged. A
  // child follows its parent and precedes the parent's next sibling: 0.1, 0.2, then 0.5.
  EXPECT_EQ(Reds(Draw()), (std::vector<float>{0.05f, 0.1f, 0.2f, 0.5f, 0.9f}));
}

TEST_F(CanvasDrawTest, QuadsAreInScreenPixels) {
  SceneObject& canvas = MakeCanvas();  // 540x960 screen: scale 0.5
  Image& image = MakeImage(canvas, "img", {100, -200}, {300, 120});
  image.sprite = SpriteKind::RoundedRect;
  image.cornerRadius = 40;
  image.GetTransform().SetLocalEulerAngles({0, 0, 30});
  const RenderFrame frame = Draw();
  ASSERT_EQ(frame.ui.size(), 1u);
  const UiDraw& quad = frame.ui[0];
  EXPECT_EQ(quad.sprite, SpriteKind::RoundedRect);
  // Position is the lower-left corner of the unturned rectangle: centre 270, plus 100 units at
  // 0.5, minus half the 150 px width, gives 245. The 30 degree turn travels separately in
  // rotation.
  EXPECT_NEAR(quad.position.x, 270 + 50 - 75, 1e-3);
  EXPECT_NEAR(quad.position.y, 480 - 100 - 30, 1e-3);
  EXPECT_NEAR(quad.size.x, 150, 1e-3);
  EXPECT_NEAR(quad.size.y, 60, 1e-3);
  EXPECT_NEAR(quad.cornerRadius, 20, 1e-3);
  EXPECT_NEAR(quad.rotation, 30, 1e-3);
}

// Drawn alpha = image alpha * product of the enabled groups' alphas from the nearest group
// that ignores its parents (or the root) down.
struct AlphaCase {
  const char* name;
  float outer, inner;
  bool innerIgnoresParents;
  bool outerEnabled;
  float expected;  // for an image of alpha 0.8
};

// UiFixture already derives from the gtest Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class CanvasGroupAlpha : public UiFixture, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(CanvasGroupAlpha, MultipliesDrawnAlpha) {
  const AlphaCase& c = GetParam();
  SceneObject& canvas = MakeCanvas();
  RectTransform& panel = MakeElement(canvas, "panel", {0, 0}, {500, 500});
  auto& outer = panel.Owner().AddComponent<CanvasGroup>();
  outer.alpha = c.outer;
  outer.SetEnabled(c.outerEnabled);
  RectTransform& inside = MakeElement(panel.Owner(), "inside", {0, 0}, {300, 300});
  auto& inner = inside.Owner().AddComponent<CanvasGroup>();
  inner.alpha = c.inner;
  inner.ignoreParentGroups = c.innerIgnoresParents;
  Image& image = MakeImage(inside.Owner(), "img", {0, 0}, {100, 100});
  image.color = {1.0f, 0.5f, 0.25f, 0.8f};

  const RenderFrame frame = Draw();
  // The invisible case expects no quad at all rather than one of alpha 0, so it must return before
  // the size check below.
  if (c.expected == 0.0f) {
    EXPECT_TRUE(frame.ui.empty()) << "a fully transparent group draws nothing";
    return;
  }
  ASSERT_EQ(frame.ui.size(), 1u);
  EXPECT_NEAR(frame.ui[0].colour.a, c.expected, 1e-6);
  // Colour channels stay as set: the group alpha is not multiplied into them.
  EXPECT_EQ(frame.ui[0].colour.r, 1.0f);
  EXPECT_EQ(frame.ui[0].colour.g, 0.5f);
  EXPECT_EQ(frame.ui[0].colour.b, 0.25f);
}

INSTANTIATE_TEST_SUITE_P(Groups, CanvasGroupAlpha,
                         ::testing::Values(AlphaCase{"opaque", 1, 1, false, true, 0.8f},
                                           AlphaCase{"nested", 0.5f, 0.5f, false, true, 0.2f},
                                           AlphaCase{"ignores_parents", 0.5f, 0.25f, true, true, 0.2f},
                                           AlphaCase{"outer_disabled", 0.1f, 0.5f, false, false, 0.4f},
                                           AlphaCase{"overshoot_clamped", 1.5f, 1, false, true, 0.8f},
                                           AlphaCase{"invisible", 0, 1, false, true, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasDrawTest, TextLabelsDrawScaledAndAligned) {
  SceneObject& canvas = MakeCanvas();
  RectTransform& box = MakeElement(canvas, "label", {0, 0}, {400, 100});
  auto& label = box.Owner().AddComponent<TextLabel>();
  label.text = "LEVEL 12";
  label.fontSize = 60;
  label.alignment = UiAlignment::UpperRight;
  label.color = {0, 0, 1, 1};
  const RenderFrame frame = Draw();
  ASSERT_EQ(frame.ui.size(), 1u);
  const UiDraw& text = frame.ui[0];
  EXPECT_EQ(text.kind, UiDrawKind::Text);
  EXPECT_EQ(frame.TextOf(text), "LEVEL 12");
  // Font size scales like the box: 60 units become 30 px, and the 400 unit width becomes 200 px. Y
  // grows upwards, so End on Y is the top edge.
  EXPECT_NEAR(text.fontSize, 30, 1e-4);
  EXPECT_EQ(text.alignX, TextAlign::End);
  EXPECT_EQ(text.alignY, TextAlign::End);
  EXPECT_NEAR(text.size.x, 200, 1e-3);
}

TEST_F(CanvasDrawTest, LabelMeasuresWithTheUiFont) {
  if (!UiFont::Of(&engine).Loaded()) GTEST_SKIP() << "no font at " << Font::DefaultPath();
  SceneObject& canvas = MakeCanvas();
  auto& label = MakeElement(canvas, "label", {0, 0}, {10, 10}).Owner().AddComponent<TextLabel>();
  label.fontSize = 40;
  label.text = "8";
  const glm::vec2 one = label.PreferredSize();
  // The same label is measured again with no frame between, so a text change must show in the very
  // next PreferredSize.
  label.text = "88";
  const glm::vec2 two = label.PreferredSize();
  EXPECT_GT(one.x, 0.0f);
  EXPECT_NEAR(two.x, 2.0f * one.x, 1.0f);  // DejaVu digits share one advance
  // Equal heights mean the second digit did not wrap, although the box is just 10 units wide.
  EXPECT_NEAR(two.y, one.y, 1e-4);
}

}  // namespace
}  // namespace airlift::ui_test
