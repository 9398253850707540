#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/animation/property_binding.h"
#include "engine/core/transform.h"
#include "engine/ui/rect_transform.h"
#include "tests/engine/animation/animation_stand_ins.h"

namespace airlift {
namespace {

constexpr int kFadeFrames = 30;  // a 0.5 s fade at 60 frames a second

// An animator on "Root" and a child "Panel" that carries every kind of animated property.
class CrossFadeTest : public AnimatorTest {
 protected:
  CrossFadeTest()
      : root(scene.CreateObject("Root")),
        panel(scene.CreateObject("Panel", &root)),
        fade(panel.AddComponent<FadePanel>()),
        tint(panel.AddComponent<Tinted>()),
        rect(panel.AddComponent<RectTransform>()),
        events(root.AddComponent<EventLog>()) {}

  float X() const { return panel.GetTransform().LocalPosition().x; }

  // Steps `frames` frames and returns the panel's x after each.
  std::vector<float> TrackX(int frames) {
    std::vector<float> xs;
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      xs.push_back(X());
    }
    return xs;
  }

  // A glide from `start` to `target` over `frames` frames: every step goes toward the target
  // by the fade's even share (so nothing jumps), and the last one arrives.
  static void ExpectGlide(const std::vector<float>& xs, float start, float target, int frames) {
    ASSERT_GE(static_cast<int>(xs.size()), frames);
    const float share = (target - start) / static_cast<float>(frames);
    float previous = start;
    for (int i = 0; i < frames; ++i) {
      EXPECT_NEAR(xs[i] - previous, share, 1e-3f) << "frame " << i + 1 << " of the glide from " << start;
      previous = xs[i];
    }
    EXPECT_NEAR(xs[frames - 1], target, 1e-3f);
  }

  SceneObject& root;
  SceneObject& panel;
  FadePanel& fade;
  Tinted& tint;
  RectTransform& rect;
  EventLog& events;
};

// Two states that each hold one value of a property; "Go" fades between them over 0.5 s.
struct PropertyCase {
  const char* name;
  const char* property;
  const char* a;
  const char* b;
};

class CrossFadeProperty : public CrossFadeTest, public ::testing::WithParamInterface<PropertyCase> {};

// How far `v` has come from `a` toward `b` (0 to 1), and how far it strays from the straight
// path (for rotations: the shorter arc) between them.
void Progress(AnimatedProperty property, glm::vec4 a, glm::vec4 b, glm::vec4 v, double& along, double& off) {
  if (property == AnimatedProperty::LocalRotation) {
    auto angle = [](glm::vec4 p, glm::vec4 q) {
      const double dot = std::abs(glm::dot(glm::dvec4(p), glm::dvec4(q)));
      return 2.0 * std::acos(std::min(1.0, dot));
    };
    along = angle(a, v) / angle(a, b);
    off = std::abs(angle(a, v) + angle(v, b) - angle(a, b));
    return;
  }
  const glm::dvec4 span = glm::dvec4(b) - glm::dvec4(a);
  along = glm::dot(glm::dvec4(v) - glm::dvec4(a), span) / glm::dot(span, span);
  off = glm::length(glm::dvec4(v) - (glm::dvec4(a) + span * along));
}

TEST_P(CrossFadeProperty, BlendsFromOneStateToTheOtherWithoutAJump) {
  const PropertyCase& c = GetParam();
  const std::string state =
      R"(", "clip": {"curves": [{"target": "Panel", "property": ")" + std::string(c.property) + R"(", "keys": [[0, )";
  Animator& animator = MakeAnimatorFromText(root, R"({"parameters": {"Go": false}, "states": [{"name": "A)" + state +
                                                      c.a + R"(]]}]}}, {"name": "B)" + state + c.b + R"(]]}]}}],
      "transitions": [{"from": "A", "to": "B", "when": {"Go": true}, "duration": 0.5}]})");
  const AnimatedProperty property = animator.controller->channels[0].property;
  PropertyBinding probe;
  ASSERT_TRUE(probe.Bind(panel, property));
  const glm::vec4 a = animator.controller->keyValues[0];
  const glm::vec4 b = animator.controller->keyValues[1];
  glm::vec4 v;

  Frames(1);
  ASSERT_TRUE(probe.Read(v));
  EXPECT_NEAR(glm::length(v - a), 0.0f, 1e-5f);
  animator.SetBool("Go", true);
  for (int frame = 1; frame <= kFadeFrames; ++frame) {
    Frames(1);
    EXPECT_EQ(animator.CurrentState(), "B");
    EXPECT_EQ(animator.IsInTransition(), frame < kFadeFrames) << frame;
    probe.Read(v);
    double along = 0.0;
    double off = 0.0;
    Progress(property, a, b, v, along, off);
    // The weight rises by an even share each frame: monotonic, no jump at the start or end.
    EXPECT_NEAR(along, static_cast<double>(frame) / kFadeFrames, 1e-3) << "frame " << frame;
    EXPECT_NEAR(off, 0.0, 1e-3) << "frame " << frame;
  }
  Frames(10);
  probe.Read(v);
  EXPECT_NEAR(glm::length(v - b), 0.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrossFadeProperty,
                         ::testing::Values(PropertyCase{"Position", "position", "[0, 0, 0]", "[30, -60, 9]"},
                                           // The short way from 170 to -170 degrees is 20 degrees through 180.
                                           PropertyCase{"Rotation", "rotation", "[0, 0, 170]", "[0, 0, -170]"},
                                           PropertyCase{"Scale", "scale", "[0.8, 0.8, 1]", "[1, 1, 1]"},
                                           PropertyCase{"Color", "color", "\"#000000\"", "\"#ff804080\""},
                                           PropertyCase{"Alpha", "alpha", "0", "1"},
                                           PropertyCase{"SizeDelta", "sizeDelta", "[100, 50]", "[300, 150]"},
                                           PropertyCase{"AnchorMin", "anchorMin", "[0, 0]", "[0.5, 1]"},
                                           PropertyCase{"AnchorMax", "anchorMax", "[1, 1]", "[0.5, 0]"},
                                           PropertyCase{"AnchoredPosition", "anchoredPosition", "[0, -900]", "[0, 0]"}),
                         [](const ::testing::TestParamInfo<PropertyCase>& info) {
                           return std::string(info.param.name);
                         });

// A fades into B over 0.5 s ("Go"), B back to A ("Go" cleared), any state into C over
// 0.25 s ("Third"). A holds the panel at x 0, B at 100, C at -50.
constexpr const char* kThreeStates = R"({"parameters": {"Go": false, "Third": "trigger"},
  "states": [
    {"name": "A", "clip": {"curves": [{"target": "Panel", "property": "position", "keys": [[0, [0, 0, 0]]]}]}},
    {"name": "B", "clip": {"curves": [{"target": "Panel", "property": "position", "keys": [[0, [100, 0, 0]]]}]}},
    {"name": "C", "clip": {"curves": [{"target": "Panel", "property": "position", "keys": [[0, [-50, 0, 0]]]}]}}],
  "transitions": [
    {"from": "A", "to": "B", "when": {"Go": true}, "duration": 0.5},
    {"from": "B", "to": "A", "when": {"Go": false}, "duration": 0.5},
    {"from": "*", "to": "C", "when": {"Third": true}, "duration": 0.25}]})";

struct InterruptCase {
  const char* name;
  int after;         // frames into the fade from A to B
  const char* kind;  // "back": clear Go; "third": set Third
  float target;
  int frames;  // of the interrupting fade
};

class CrossFadeInterrupt : public CrossFadeTest, public ::testing::WithParamInterface<InterruptCase> {};

TEST_P(CrossFadeInterrupt, NewFadeStartsFromTheBlendShown) {
  const InterruptCase& c = GetParam();
  Animator& animator = MakeAnimatorFromText(root, kThreeStates);
  Frames(1);
  animator.SetBool("Go", true);
  const std::vector<float> first = TrackX(c.after);
  ExpectGlide(first, 0.0f, 100.0f * c.after / kFadeFrames, c.after);
  if (std::string(c.kind) == "back") {
    animator.SetBool("Go", false);
  } else {
    animator.SetTrigger("Third");
  }
  const std::vector<float> second = TrackX(c.frames + 20);
  ExpectGlide(second, first.back(), c.target, c.frames);
  EXPECT_FALSE(animator.IsInTransition());
  EXPECT_NEAR(second.back(), c.target, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CrossFadeInterrupt,
                         ::testing::Values(InterruptCase{"BackHalfWay", 15, "back", 0.0f, kFadeFrames},
                                           InterruptCase{"BackAtOnce", 1, "back", 0.0f, kFadeFrames},
                                           InterruptCase{"BackJustBeforeTheEnd", 29, "back", 0.0f, kFadeFrames},
                                           InterruptCase{"OnToAThirdState", 15, "third", -50.0f, 15},
                                           InterruptCase{"ThirdAfterTheFade", 30, "third", -50.0f, 15}),
                         [](const ::testing::TestParamInfo<InterruptCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(CrossFadeTest, InterruptedTwiceStillGlides) {
  Animator& animator = MakeAnimatorFromText(root, kThreeStates);
  Frames(1);
  animator.SetBool("Go", true);
  const std::vector<float> out = TrackX(12);
  animator.SetBool("Go", false);
  const std::vector<float> back = TrackX(6);
  animator.SetBool("Go", true);
  const std::vector<float> again = TrackX(kFadeFrames);
  ExpectGlide(out, 0.0f, 40.0f, 12);
  ExpectGlide(back, 40.0f, 32.0f, 6);
  ExpectGlide(again, 32.0f, 100.0f, kFadeFrames);
}

// The state left keeps playing under the fade: A moves x from 0 to 60 over 1 s.
TEST_F(CrossFadeTest, TheOldStateKeepsPlayingBeneathTheFade) {
  Animator& animator = MakeAnimatorFromText(root, R"({"parameters": {"Go": false}, "states": [
      {"name": "A", "clip": {"curves": [{"target": "Panel", "property": "position",
                                         "keys": [[0, [0, 0, 0]], [1, [60, 0, 0]]]}]}},
      {"name": "B", "clip": {"curves": [{"target": "Panel", "property": "position", "keys": [[0, [100, 0, 0]]]}]}}],
    "transitions": [{"from": "A", "to": "B", "when": {"Go": true}, "duration": 0.5}]})");
  Frames(30);
  EXPECT_NEAR(X(), 30.0f, 1e-3f);
  animator.SetBool("Go", true);
  const std::vector<float> xs = TrackX(kFadeFrames);
  for (int i = 0; i < kFadeFrames; ++i) {
    const float weight = (i + 1.0f) / kFadeFrames;
    const float a = 60.0f * std::min(1.0f, 0.5f + (i + 1.0f) / 60.0f);
    EXPECT_NEAR(xs[i], a + (100.0f - a) * weight, 1e-3f) << "frame " << i + 1;
    EXPECT_GT(xs[i], i == 0 ? 30.0f : xs[i - 1]);
  }
  EXPECT_NEAR(xs[14], 72.5f, 1e-3f);  // A at 0.75 s (45) half way to 100
}

// A property only one side drives blends against its value when the fade began: a panel
// faded to 0.3 by code rises from there; a position only A moves comes to rest where it was.
TEST_F(CrossFadeTest, PropertiesOneStateLeavesAloneStayWhereTheyWere) {
  Animator& animator = MakeAnimatorFromText(root, R"({"parameters": {"Go": false}, "states": [
      {"name": "A", "clip": {"curves": [{"target": "Panel", "property": "position",
                                         "keys": [[0, [0, 0, 0]], [1, [60, 0, 0]]]}]}},
      {"name": "B", "clip": {"curves": [{"target": "Panel", "property": "alpha", "keys": [[0, 1]]}]}}],
    "transitions": [{"from": "A", "to": "B", "when": {"Go": true}, "duration": 0.5}]})");
  Frames(30);
  fade.alpha = 0.3f;
  animator.SetBool("Go", true);
  Frames(1);
  EXPECT_NEAR(fade.alpha, 0.3f + 0.7f / kFadeFrames, 1e-4f);
  Frames(14);
  EXPECT_NEAR(X(), 45.0f + (30.0f - 45.0f) * 0.5f, 1e-3f);
  Frames(15);
  EXPECT_NEAR(fade.alpha, 1.0f, 1e-5f);
  EXPECT_NEAR(X(), 30.0f, 1e-4f);
  Frames(30);
  EXPECT_NEAR(X(), 30.0f, 1e-4f);
}

// Events of the state left stop as the fade begins; the new state's fire from its start.
TEST_F(CrossFadeTest, OnlyTheNewStatesEventsFire) {
  Animator& animator = MakeAnimatorFromText(root, R"({"parameters": {"Go": false}, "states": [
      {"name": "A", "clip": {"loop": true, "length": 0.1, "events": [{"time": 0.05, "method": "EnableSimulation"}]}},
      {"name": "B", "clip": {"length": 1, "events": [{"time": 0, "method": "OnPanelShown"}]}}],
    "transitions": [{"from": "A", "to": "B", "when": {"Go": true}, "duration": 0.5}]})");
  Frames(60);
  EXPECT_EQ(events.simulations, 10);
  animator.SetBool("Go", true);
  Frames(1);
  EXPECT_EQ(events.shown, 1);
  Frames(59);
  EXPECT_EQ(events.simulations, 10);
  EXPECT_EQ(events.shown, 1);
}

// An object shown by either state stays active through the fade; the new state decides at
// its end, so a panel fading out is seen fading.
TEST_F(CrossFadeTest, ActiveHoldsWhileEitherStateShowsIt) {
  Animator& animator = MakeAnimatorFromText(root, R"({"parameters": {"Go": false}, "states": [
      {"name": "Shown", "clip": {"curves": [{"target": "Panel", "property": "active", "keys": [[0, true]]}]}},
      {"name": "Hidden", "clip": {"curves": [{"target": "Panel", "property": "active", "keys": [[0, false]]}]}}],
    "transitions": [{"from": "Shown", "to": "Hidden", "when": {"Go": true}, "duration": 0.5},
                    {"from": "Hidden", "to": "Shown", "when": {"Go": false}, "duration": 0.5}]})");
  Frames(1);
  animator.SetBool("Go", true);
  for (int frame = 1; frame < kFadeFrames; ++frame) {
    Frames(1);
    ASSERT_TRUE(panel.ActiveSelf()) << frame;
  }
  Frames(1);
  EXPECT_FALSE(panel.ActiveSelf());
  animator.SetBool("Go", false);
  Frames(1);
  EXPECT_TRUE(panel.ActiveSelf());
}

TEST_F(CrossFadeTest, CodeCanCrossFadeAndPlayEndsTheFade) {
  Animator& animator = MakeAnimatorFromText(root, kThreeStates);
  Frames(1);
  animator.CrossFade("C", 0.5f);
  ExpectGlide(TrackX(15), 0.0f, -25.0f, 15);
  EXPECT_TRUE(animator.IsInTransition());
  animator.Play("A");
  EXPECT_FALSE(animator.IsInTransition());
  Frames(1);
  EXPECT_EQ(X(), 0.0f);
  animator.CrossFade("C", 0.0f);  // no duration: at once
  EXPECT_FALSE(animator.IsInTransition());
  Frames(1);
  EXPECT_EQ(X(), -50.0f);
}

}  // namespace
}  // namespace airlift
