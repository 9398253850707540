/*
 * Drives live animators through fixed steps and checks what they leave in the scene. A test sets
 * parameters, calls Frames, which advances the clock by 1/60 s a frame, then reads the state name,
 * the panels' or hand's properties and the counts in EventLog. The two fixtures load controllers
 * from asset files, while the later tests parse small ones inline or go without. Expected values
 * are clip times worked out from frame counts, so changing a clip's length or an event's time in
 * an asset means reworking the numbers here.
 */
#include "engine/animation/animator.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "tests/engine/animation/animation_stand_ins.h"

namespace airlift {

namespace {

class PanelsTest : public AnimatorTest {
 protected:
  // Members are initialised in the order they are declared, not in the order of this list. Root
  // must stay declared before the panels, which take its address as their parent, and each panel
  // before its FadePanel.
  PanelsTest()
      : root(scene.CreateObject("Screens")),
        mainPanel(scene.CreateObject("MainPanel", &root)),
        winPanel(scene.CreateObject("WinPanel", &root)),
        mainFade(mainPanel.AddComponent<FadePanel>()),
        winFade(winPanel.AddComponent<FadePanel>()),
        events(root.AddComponent<EventLog>()),
        animator(MakeAnimator(root, "animations/panels.json")) {}

  SceneObject& root;
  SceneObject& mainPanel;
  SceneObject& winPanel;
  FadePanel& mainFade;
  FadePanel& winFade;
  EventLog& events;
  Animator& animator;
};

// Clips run 0.25 s (15 frames) for the main panel and 0.5 s (30 frames) for the win panel.
TEST_F(PanelsTest, TwoBooleansShowAndHidePanels) {
  // No parameter is set yet, so the first frame enters the starting state, whose clip holds both
  // panels inactive.
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Hidden");
  EXPECT_FALSE(mainPanel.ActiveSelf());
  EXPECT_FALSE(winPanel.ActiveSelf());

  animator.SetBool("Main", true);
  EXPECT_TRUE(animator.GetBool("Main"));
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Main");
  EXPECT_TRUE(mainPanel.ActiveSelf());
  // The frame that takes the transition also advances the new clip: one frame of 0.25 s gives an
  // alpha of about 0.067, not 0. That is why 14 more frames complete the fade.
  EXPECT_NEAR(mainFade.alpha, (1.0f / 60.0f) / 0.25f, 1e-4f);
  Frames(14);
  EXPECT_NEAR(mainFade.alpha, 1.0f, 1e-4f);
  EXPECT_NEAR(mainPanel.GetTransform().LocalScale().x, 1.0f, 1e-4f);
  EXPECT_FALSE(winPanel.ActiveSelf());

  animator.SetBool("Main", false);
  // Eight of the 15 frames of the fade out leave alpha at 1 - 0.533, about 0.467, with the panel
  // still active so the fade is visible.
  Frames(8);
  EXPECT_EQ(animator.CurrentState(), "MainOut");
  EXPECT_TRUE(mainPanel.ActiveSelf());
  EXPECT_NEAR(mainFade.alpha, 1.0f - (8.0f / 60.0f) / 0.25f, 1e-4f);
  Frames(7);
  EXPECT_FALSE(mainPanel.ActiveSelf());
  // The clip deactivates the panel as it reaches its end at frame 15; one further frame allows for
  // the move from MainOut back to Hidden.
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Hidden");

  animator.SetBool("Win", true);
  Frames(30);
  EXPECT_TRUE(winPanel.ActiveSelf());
  EXPECT_NEAR(winFade.alpha, 1.0f, 1e-4f);
  EXPECT_FALSE(mainPanel.ActiveSelf());
  animator.SetBool("Win", false);
  // Unlike the main panel, the win panel disappears within a single frame, with no fade out.
  Frames(1);
  EXPECT_FALSE(winPanel.ActiveSelf());
}

TEST_F(PanelsTest, EventCallsNamedMethodOncePerPass) {
  animator.SetBool("Main", true);
  // The event sits at the clip's end, 0.25 s: 14 frames reach only 0.233 s, and the fifteenth
  // reaches it.
  Frames(14);
  EXPECT_EQ(events.shown, 0);
  Frames(1);
  EXPECT_EQ(events.shown, 1);
  Frames(120);  // the clip holds at its end; its end is passed once
  EXPECT_EQ(events.shown, 1);

  animator.SetBool("Main", false);
  // Long enough for the 15-frame fade out and the return to Hidden, so that setting Main again
  // starts a new pass.
  Frames(30);
  animator.SetBool("Main", true);
  Frames(30);
  EXPECT_EQ(events.shown, 2);
}

TEST_F(PanelsTest, DisabledAnimatorHoldsStillAndKeepsParameters) {
  Frames(1);
  animator.SetEnabled(false);
  animator.SetBool("Main", true);
  Frames(30);
  EXPECT_EQ(animator.CurrentState(), "Hidden");
  EXPECT_FALSE(mainPanel.ActiveSelf());
  animator.SetEnabled(true);
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "Main");
  EXPECT_TRUE(mainPanel.ActiveSelf());
}

TEST_F(PanelsTest, UnscaledAnimatorRunsWhileTimeStands) {
  // With the time scale at 0, frames still run but add no clip time, so alpha stays exactly 0.
  // Switching to unscaled time then needs the full 15 frames, as nothing built up meanwhile.
  engine.GetTime().SetTimeScale(0.0f);
  animator.SetBool("Main", true);
  Frames(15);
  EXPECT_EQ(mainFade.alpha, 0.0f);
  animator.unscaledTime = true;
  Frames(15);
  EXPECT_NEAR(mainFade.alpha, 1.0f, 1e-4f);
}

TEST_F(PanelsTest, UnknownParameterWarnsAndChangesNothing) {
  LogCapture log;
  animator.SetBool("Mian", true);
  animator.SetTrigger("Main");  // a boolean, not a trigger
  Frames(5);
  EXPECT_EQ(animator.CurrentState(), "Hidden");
  // Only the misspelt name counts here; the trigger call on a boolean logs a different message,
  // checked next.
  EXPECT_EQ(log.Count("no parameter"), 1u);
  EXPECT_TRUE(log.Contains("SetTrigger on the boolean 'Main'"));
}

class HintTest : public AnimatorTest {
 protected:
  HintTest()
      : root(scene.CreateObject("Tutorial")),
        hand(scene.CreateObject("Hand", &root)),
        tint(hand.AddComponent<Tinted>()),
        events(root.AddComponent<EventLog>()),
        animator(MakeAnimator(root, "animations/hint.json")) {}

  SceneObject& root;
  SceneObject& hand;
  Tinted& tint;
  EventLog& events;
  Animator& animator;
};

// The looping clip is 1 s with its event at 0.5 s: in 2.5 s it passes that time three times.
TEST_F(HintTest, LoopingEventFiresOncePerPass) {
  animator.SetTrigger("FirstTutorial");
  // 15 frames are 0.25 s, half of the 0.5 s climb to 100, hence y at 50.
  Frames(15);
  EXPECT_EQ(animator.CurrentState(), "First");
  EXPECT_FALSE(animator.IsTriggerSet("FirstTutorial"));  // consumed
  EXPECT_NEAR(hand.GetTransform().LocalPosition().y, 50.0f, 1e-2f);
  // Together with the first 15 this makes 150 frames, or 2.5 s. The event is passed at 0.5, 1.5
  // and 2.5 s, the last one exactly on the final frame.
  Frames(135);
  EXPECT_EQ(events.simulations, 3);
  // 2.5 s into a 1 s loop: half way, the top of the stroke.
  EXPECT_NEAR(hand.GetTransform().LocalPosition().y, 100.0f, 1e-2f);
}

TEST_F(HintTest, AnyStateTriggerAndColourCurve) {
  animator.SetTrigger("FirstTutorial");
  Frames(10);
  animator.SetTrigger("SecondTutorial");
  Frames(30);
  EXPECT_EQ(animator.CurrentState(), "Second");
  EXPECT_NEAR(tint.color.g, 0.0f, 1e-4f);
  EXPECT_NEAR(tint.color.a, 128.0f / 255.0f, 1e-4f);
  // "*" never re-enters the state it leads to: the trigger set again stays pending.
  animator.SetTrigger("SecondTutorial");
  // State time runs on from 30 to 35 frames; re-entering Second would have restarted it.
  Frames(5);
  EXPECT_TRUE(animator.IsTriggerSet("SecondTutorial"));
  EXPECT_NEAR(animator.StateTime(), 35.0f / 60.0f, 1e-4f);
}

TEST_F(HintTest, TriggerSetBeforeEnablingFires) {
  animator.SetEnabled(false);
  animator.SetTrigger("FirstTutorial");
  Frames(5);
  // The name is empty until an enabled animator has run a frame; the trigger set meanwhile is kept
  // and used on the first one.
  EXPECT_EQ(animator.CurrentState(), "");
  animator.SetEnabled(true);
  Frames(1);
  EXPECT_EQ(animator.CurrentState(), "First");
}

TEST_F(AnimatorTest, EventWithoutMethodIsLoggedOnce) {
  LogCapture log;
  SceneObject& object = scene.CreateObject("o");
  AnimatorLoadResult r = AnimatorController::Parse(
      R"({"states": [{"name": "A", "clip": {"length": 1, "events": [{"time": 0.5, "method": "Missing"}]}}]})",
      "animations/inline.json");
  ASSERT_TRUE(r.controller);
  object.AddComponent<Animator>().controller = r.controller;
  // One second passes the event's time of 0.5 s once.
  Frames(60);
  EXPECT_EQ(log.Count("event 'Missing'"), 1u);
  EXPECT_TRUE(log.Contains("no component of 'o' has that method"));
}

// An event at time 0 fires as the state begins and again at the start of every pass.
TEST_F(AnimatorTest, EventAtStartFiresEachPass) {
  LogCapture log;
  SceneObject& object = scene.CreateObject("o");
  EventLog& events = object.AddComponent<EventLog>();
  AnimatorLoadResult r = AnimatorController::Parse(R"({"states": [{"name": "A", "clip": {"loop": true, "length": 1,
      "events": [{"time": 0, "method": "EnableSimulation"}]}}]})",
                                                   "animations/inline.json");
  // The message is evaluated only when the assertion fails, so errors[0] relies on a failed parse
  // reporting at least one error.
  ASSERT_TRUE(r.controller) << r.errors[0];
  object.AddComponent<Animator>().controller = r.controller;
  Frames(1);
  EXPECT_EQ(events.simulations, 1);
  // 30 frames in all, still inside the first pass, so the start event must not repeat.
  Frames(29);
  EXPECT_EQ(events.simulations, 1);
  Frames(60);  // 1.5 s: the second pass has begun
  EXPECT_EQ(events.simulations, 2);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(AnimatorTest, WithoutControllerDoesNothing) {
  SceneObject& object = scene.CreateObject("o");
  Animator& animator = object.AddComponent<Animator>();
  LogCapture log;
  // The controller is null here: setting a parameter logs a warning, and stepping frames enters no
  // state.
  animator.SetBool("Main", true);
  Frames(3);
  EXPECT_EQ(animator.CurrentState(), "");
  EXPECT_TRUE(log.Contains("without an animator asset"));
}

TEST_F(AnimatorTest, RegisteredWithItsFields) {
  // Types and fields are looked up by string, so renaming one in the registration has to be
  // matched here.
  const TypeInfo* type = TypeRegistry::Instance().Find("Animator");
  ASSERT_TRUE(type);
  EXPECT_TRUE(type->FindField("controller"));
  EXPECT_TRUE(type->FindField("unscaledTime"));
  EXPECT_TRUE(TypeRegistry::Instance().Find("AnimatorController"));
}

}  // namespace
}  // namespace airlift
