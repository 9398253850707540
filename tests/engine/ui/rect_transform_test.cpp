#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/transform.h"
#include "tests/engine/ui/ui_fixture.h"

namespace airlift::ui_test {
namespace {

constexpr float kTol = 1e-3f;  // pixels

void ExpectRect(const UiRect& r, glm::vec2 min, glm::vec2 max) {
  EXPECT_NEAR(r.min.x, min.x, kTol);
  EXPECT_NEAR(r.min.y, min.y, kTol);
  EXPECT_NEAR(r.max.x, max.x, kTol);
  EXPECT_NEAR(r.max.y, max.y, kTol);
}

// scale = 2^lerp(log2(sw / rw), log2(sh / rh), match) against the 1080x1920 reference.
struct ScaleCase {
  glm::vec2 screen;
  float match;
  float expected;
};

class CanvasScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScale, BlendsWidthAndHeightOnALogScale) {
  const ScaleCase& c = GetParam();
  EXPECT_NEAR(Canvas::ScaleFactorFor(c.screen, {1080, 1920}, c.match), c.expected, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Screens, CanvasScale,
                         ::testing::Values(ScaleCase{{540, 960}, 0.0f, 0.5f}, ScaleCase{{540, 960}, 1.0f, 0.5f},
                                           ScaleCase{{1080, 1080}, 0.0f, 1.0f},
                                           ScaleCase{{1080, 1080}, 1.0f, 0.5625f},
                                           // sqrt(1 * 0.5625): the geometric mean, not 0.78125
                                           ScaleCase{{1080, 1080}, 0.5f, 0.75f},
                                           ScaleCase{{2160, 3840}, 0.3f, 2.0f},
                                           ScaleCase{{0, 960}, 0.0f, 1.0f}));

// One element on a canvas at two screen sizes; expected rectangles are the canvas-unit
// rectangle times the scale (the canvas spans screen / scale units).
struct PlacementCase {
  const char* name;
  glm::ivec2 screen;
  float match;
  glm::vec2 anchorMin, anchorMax, anchoredPosition, sizeDelta;
  glm::vec2 min, max;  // screen pixels
};

class ElementPlacement : public UiFixture, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ElementPlacement, FollowsAnchorsAndScale) {
  const PlacementCase& c = GetParam();
  SetScreen(c.screen.x, c.screen.y);
  SceneObject& canvas = MakeCanvas();
  canvas.GetComponent<Canvas>()->matchWidthOrHeight = c.match;
  RectTransform& rect = MakeElement(canvas, "e", c.anchoredPosition, c.sizeDelta, c.anchorMin, c.anchorMax);
  engine.Frame();
  ExpectRect(rect.ScreenRect(), c.min, c.max);
  EXPECT_TRUE(rect.ContainsScreenPoint((c.min + c.max) * 0.5f));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ElementPlacement,
    ::testing::Values(
        // Top-right corner, 100 units in: centre (980, 1820) units, scale 0.5.
        PlacementCase{"corner_small", {540, 960}, 0.0f, {1, 1}, {1, 1}, {-100, -100}, {200, 100}, {440, 885}, {540, 935}},
        // Scale 1 on a taller screen: the canvas is 1080x2340 units and the corner follows.
        PlacementCase{"corner_tall", {1080, 2340}, 0.0f, {1, 1}, {1, 1}, {-100, -100}, {200, 100}, {880, 2190}, {1080, 2290}},
        // Matching height, scale 2340 / 1920 = 1.21875: 100 units in is 121.875 px in.
        PlacementCase{"corner_tall_match_height", {1080, 2340}, 1.0f, {1, 1}, {1, 1}, {-100, -100}, {200, 100},
                      {836.25f, 2157.1875f}, {1080, 2279.0625f}},
        // A bottom bar stretched across with 20-unit margins and 120 units high.
        PlacementCase{"stretch_small", {540, 960}, 0.0f, {0, 0}, {1, 0}, {0, 60}, {-40, 120}, {10, 0}, {530, 60}},
        PlacementCase{"stretch_tall", {1080, 2340}, 0.0f, {0, 0}, {1, 0}, {0, 60}, {-40, 120}, {20, 0}, {1060, 120}},
        // Centred anchors keep the element at the middle of any screen.
        PlacementCase{"centre_tall", {1080, 2340}, 0.0f, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}, {340, 1070},
                      {740, 1270}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ElementPlacement, ChildAnchorsToItsParentsRectangle) {
  SceneObject& canvas = MakeCanvas();
  RectTransform& parent = MakeElement(canvas, "panel", {0, 0}, {400, 200});
  RectTransform& child = MakeElement(parent.Owner(), "corner", {10, 20}, {50, 50}, {0, 0}, {0, 0});
  child.pivot = {0, 0};
  engine.Frame();
  // Panel spans (340, 860)..(740, 1060) units; the child starts 10, 20 units into it.
  ExpectRect(child.ScreenRect(), glm::vec2(350, 880) * 0.5f, glm::vec2(400, 930) * 0.5f);
  EXPECT_NEAR(child.GetTransform().Position().x, 175.0f, kTol);
}

TEST_F(ElementPlacement, SetSizeKeepsStretchedAnchors) {
  SceneObject& canvas = MakeCanvas();
  RectTransform& bar = MakeElement(canvas, "bar", {0, 0}, {0, 100}, {0, 0.5f}, {1, 0.5f});
  EXPECT_NEAR(bar.Size().x, 1080.0f, kTol);
  bar.SetWidth(400);
  EXPECT_NEAR(bar.sizeDelta.x, -680.0f, kTol);
  EXPECT_NEAR(bar.Size().x, 400.0f, kTol);
  EXPECT_NEAR(bar.Size().y, 100.0f, kTol);
}

TEST_F(ElementPlacement, TransformMovedByCodeBecomesTheAnchoredPosition) {
  SceneObject& canvas = MakeCanvas();
  RectTransform& rect = MakeElement(canvas, "e", {0, 0}, {100, 100}, {1, 1}, {1, 1});
  engine.Frame();
  // A tween or clip moves the Transform directly; the element stays where it was put and
  // keeps its offset from its corner when the screen changes.
  Transform& t = rect.GetTransform();
  t.SetLocalPosition(t.LocalPosition() + glm::vec3(-30, -40, 0));
  engine.Frame();
  EXPECT_NEAR(rect.anchoredPosition.x, -30.0f, kTol);
  EXPECT_NEAR(rect.anchoredPosition.y, -40.0f, kTol);
  SetScreen(1080, 2340);
  engine.Frame();
  EXPECT_NEAR(t.Position().x, 1080.0f - 30.0f, kTol);
  EXPECT_NEAR(t.Position().y, 2340.0f - 40.0f, kTol);
  // And writing the field afterwards wins over the Transform.
  rect.anchoredPosition = {-100, -100};
  engine.Frame();
  EXPECT_NEAR(t.Position().x, 980.0f, kTol);
}

TEST_F(ElementPlacement, SetPositionPutsThePivotAtAScreenPoint) {
  SceneObject& canvas = MakeCanvas();
  RectTransform& parent = MakeElement(canvas, "p", {100, 0}, {300, 300});
  RectTransform& rect = MakeElement(parent.Owner(), "e", {0, 0}, {40, 40});
  engine.Frame();
  rect.SetPosition({123, 456});
  EXPECT_NEAR(rect.GetTransform().Position().x, 123.0f, kTol);
  EXPECT_NEAR(rect.GetTransform().Position().y, 456.0f, kTol);
  engine.Frame();
  EXPECT_NEAR(rect.ScreenRect().Center().x, 123.0f, kTol);
  EXPECT_NEAR(rect.ScreenRect().Center().y, 456.0f, kTol);
}

TEST_F(ElementPlacement, TurnAndScaleOfTheTransformApplyAboutThePivot) {
  SetScreen(1080, 1920);
  SceneObject& canvas = MakeCanvas();
  RectTransform& rect = MakeElement(canvas, "bar", {0, 0}, {200, 50});
  rect.GetTransform().SetLocalEulerAngles({0, 0, 90});
  engine.Frame();
  const glm::vec2 centre(540, 960);
  EXPECT_TRUE(rect.ContainsScreenPoint(centre + glm::vec2(0, 80)));
  EXPECT_FALSE(rect.ContainsScreenPoint(centre + glm::vec2(80, 0)));
  ExpectRect(rect.ScreenRect(), centre - glm::vec2(25, 100), centre + glm::vec2(25, 100));
  EXPECT_NEAR(rect.Placement().rotation, 90.0f, 1e-3f);

  rect.GetTransform().SetLocalEulerAngles({0, 0, 0});
  rect.GetTransform().SetLocalScale({0.5f, 0.5f, 0.0f});
  EXPECT_NEAR(rect.Placement().size.x, 100.0f, kTol);
  EXPECT_FALSE(rect.ContainsScreenPoint(centre + glm::vec2(60, 0)));
  rect.GetTransform().SetLocalScale({0.0f, 1.0f, 1.0f});
  EXPECT_FALSE(rect.ContainsScreenPoint(centre));
}

}  // namespace
}  // namespace airlift::ui_test
