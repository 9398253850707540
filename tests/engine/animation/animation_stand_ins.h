/*
 * Gives animation tests observable components and a ready engine. The fixture adds its animation
 * system to the engine, creates one scene and hangs animators on objects in it; Frames then
 * advances everything. What the animation writes or calls ends up in plain public fields and
 * counters, which a test reads back directly.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animation_system.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/tintable.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

// Stand-ins for a canvas group and an image; registered so that events can find methods.
class FadePanel : public Component, public Fadable {
 public:
  float alpha = 1.0f;
  float GetAlpha() const override { return alpha; }
  void SetAlpha(float a) override { alpha = a; }
};

class Tinted : public Component, public Tintable {
 public:
  Color color;
  Color GetColor() const override { return color; }
  void SetColor(const Color& c) override { color = c; }
};

// Counts calls by method, so a test can tell whether and how often a clip's event fired.
class EventLog : public Component {
 public:
  int shown = 0;
  int simulations = 0;
  void OnPanelShown() { ++shown; }
  void EnableSimulation() { ++simulations; }
  static void Describe(TypeBuilder<EventLog>& t) {
    t.Method("OnPanelShown", &EventLog::OnPanelShown);
    t.Method("EnableSimulation", &EventLog::EnableSimulation);
  }
};

// Being inline, this is one object however many test files include the header, so the type
// registers once per program.
inline const TypeRegistration<EventLog> eventLogRegistration("EventLog");

// One headless engine with the animation system, stepping 1/60 s frames.
class AnimatorTest : public ::testing::Test {
 protected:
  AnimatorTest() : scene(engine.Scenes().CreateScene("t")) { engine.AddSystem(animation); }

  Animator& MakeAnimator(SceneObject& object, const char* asset) {
    AnimatorLoadResult loaded = AnimatorController::Load(std::string(AIRLIFT_SOURCE_DIR) + "/assets", asset);
    // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
    // value. After a failed load the animator is still returned, with an empty controller.
    EXPECT_TRUE(loaded.controller) << (loaded.errors.empty() ? "" : loaded.errors[0]);
    Animator& animator = object.AddComponent<Animator>();
    animator.controller = loaded.controller;
    return animator;
  }
  // An animator on `object` playing the asset written in `text`.
  Animator& MakeAnimatorFromText(SceneObject& object, const std::string& text) {
    AnimatorLoadResult loaded = AnimatorController::Parse(text, "animations/inline.json");
    EXPECT_TRUE(loaded.controller) << (loaded.errors.empty() ? "" : loaded.errors[0]);
    Animator& animator = object.AddComponent<Animator>();
    animator.controller = loaded.controller;
    return animator;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame();
  }

  // Declaration order matters: scene is bound from engine, so engine must come first, and
  // animation comes before engine so that it is destroyed after the engine it was added to.
  AnimationSystem animation;
  Engine engine;
  Scene& scene;
};

}  // namespace airlift
