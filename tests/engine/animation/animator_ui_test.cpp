#include <gtest/gtest.h>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "tests/engine/ui/ui_fixture.h"

namespace airlift {
namespace {

// The animation system is built before the fixture's engine, so that it outlives it.
struct WithAnimation {
  AnimationSystem animation;
};

class AnimatedUi : public WithAnimation, public ui_test::UiFixture {
 protected:
  AnimatedUi() { engine.AddSystem(animation); }
};

// A panel slides up from below the screen and grows as a cross-fade drives its anchored
// position and size; the layout pass places it on screen from those fields each frame.
TEST_F(AnimatedUi, RectCurvesMoveAnElementThroughTheLayout) {
  SetScreen(1080, 1920);
  SceneObject& canvas = MakeCanvas();
  RectTransform& panel = MakeElement(canvas, "Panel", {0, -1200}, {400, 200});
  AnimatorLoadResult loaded = AnimatorController::Parse(R"({"parameters": {"Show": false}, "states": [
      {"name": "Off", "clip": {"curves": [
        {"target": "Panel", "property": "anchoredPosition", "keys": [[0, [0, -1200]]]},
        {"target": "Panel", "property": "sizeDelta", "keys": [[0, [400, 200]]]}]}},
      {"name": "On", "clip": {"curves": [
        {"target": "Panel", "property": "anchoredPosition", "keys": [[0, [0, 0]]]},
        {"target": "Panel", "property": "sizeDelta", "keys": [[0, [600, 300]]]}]}}],
    "transitions": [{"from": "Off", "to": "On", "when": {"Show": true}, "duration": 0.5}]})",
                                                        "animations/inline.json");
  ASSERT_TRUE(loaded.controller) << loaded.errors[0];
  Animator& animator = canvas.AddComponent<Animator>();
  animator.controller = loaded.controller;
  engine.Frame();
  Layout();
  float previous = panel.ScreenRect().Center().y;
  EXPECT_NEAR(previous, 960.0f - 1200.0f, 1e-2f);
  animator.SetBool("Show", true);
  for (int frame = 1; frame <= 30; ++frame) {
    engine.Frame();
    Layout();  // as the renderer does before drawing
    const UiRect r = panel.ScreenRect();
    EXPECT_NEAR(r.Center().y - previous, 1200.0f / 30.0f, 1e-2f) << frame;
    EXPECT_NEAR(r.Width(), 400.0f + 200.0f * frame / 30.0f, 1e-2f) << frame;
    previous = r.Center().y;
  }
  const UiRect end = panel.ScreenRect();
  EXPECT_NEAR(end.Center().y, 960.0f, 1e-2f);
  EXPECT_NEAR(end.Height(), 300.0f, 1e-2f);
}

}  // namespace
}  // namespace airlift
