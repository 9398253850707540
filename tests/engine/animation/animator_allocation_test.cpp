/*
 * Drives one animator through fades, a trigger, a looping clip with an event and interrupted
 * transitions, and compares the program's allocation count before and after. A first cycle warms
 * everything up; three identical cycles are then measured. The animator sits on the root and
 * animates its child by name, while the root's EventLog shows that the clips really played.
 */
#include <gtest/gtest.h>

#include "engine/ui/rect_transform.h"
#include "tests/engine/animation/animation_stand_ins.h"
#include "tests/support/allocation_count.h"

namespace airlift {
namespace {

// Once bound, frames allocate nothing: states, cross-fades and their interruptions, events,
// activation, rotations and rectangles included.
TEST_F(AnimatorTest, WarmFramesAllocateNothing) {
  SceneObject& root = scene.CreateObject("Screens");
  root.AddComponent<EventLog>();
  SceneObject& panel = scene.CreateObject("Panel", &root);
  panel.AddComponent<FadePanel>();
  panel.AddComponent<RectTransform>();
  Animator& animator = MakeAnimatorFromText(root, R"({"parameters": {"Show": false, "Pulse": "trigger"},
    "states": [
      {"name": "Hidden", "clip": {"curves": [
        {"target": "Panel", "property": "active", "keys": [[0, true], [0.2, false]]},
        {"target": "Panel", "property": "alpha", "keys": [[0, 1], [0.2, 0]], "ease": "inCubic"}]}},
      {"name": "Shown", "clip": {"loop": true, "length": 0.5, "curves": [
        {"target": "Panel", "property": "active", "keys": [[0, true]]},
        {"target": "Panel", "property": "rotation", "keys": [[0, [0, 0, -10]], [0.25, [0, 0, 10]], [0.5, [0, 0, -10]]]},
        {"target": "Panel", "property": "sizeDelta", "keys": [[0, [100, 100]], [0.5, [300, 120]]], "ease": "outQuad"},
        {"target": "Panel", "property": "anchoredPosition", "keys": [[0, [0, -900]], [0.25, [0, 0]]]}],
        "events": [{"time": 0.25, "method": "OnPanelShown"}]}},
      {"name": "Pulse", "clip": {"curves": [{"target": "Panel", "property": "scale", "keys": [[0, [1, 1, 1]], [0.1, [1.2, 1.2, 1]]]}]}}],
    "transitions": [
      {"from": "Hidden", "to": "Shown", "when": {"Show": true}, "duration": 0.25},
      {"from": "Shown", "to": "Hidden", "when": {"Show": false}, "duration": 0.25},
      {"from": "*", "to": "Pulse", "when": {"Pulse": true}, "duration": 0.1},
      {"from": "Pulse", "to": "Shown", "exitTime": 1, "duration": 0.1}]})");
  // Hashed once out here, so the measured cycles pass only integers and build no strings.
  const int32_t show = Animator::StringToHash("Show");
  const int32_t pulse = Animator::StringToHash("Pulse");
  // At 60 frames a second, 5 frames are 0.083 s, short of the 0.1 s fade into Pulse, and 7 frames
  // are 0.117 s, short of the 0.25 s fade to Hidden. Lengthening these waits would let the fades
  // finish and lose the interruptions. The cycle ends with Show false, as it began.
  auto cycle = [&] {
    animator.SetBool(show, true);
    Frames(40);
    animator.SetTrigger(pulse);
    Frames(5);
    animator.SetBool(show, false);  // interrupts the fade into Pulse and back
    Frames(7);
    animator.SetBool(show, true);
    Frames(20);
    animator.SetBool(show, false);
    Frames(40);
  };
  cycle();  // binds, and lets the engine's own first-use allocations happen
  const long before = testing::allocationCount.load();
  ASSERT_GT(before, 0);  // the counter sees this program's allocations
  for (int i = 0; i < 3; ++i) cycle();
  EXPECT_EQ(testing::allocationCount.load(), before);
  // Guards against passing on an idle animator: four cycles ran, so this asks for an average of at
  // least one event each.
  EXPECT_GT(root.GetComponent<EventLog>()->shown, 3);
}

}  // namespace
}  // namespace airlift
