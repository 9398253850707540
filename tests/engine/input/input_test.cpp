/*
 * Plays scripted pointer and key events through the poller and checks what Input then reports.
 * Tests queue events on the script, with NextFrame closing one frame's batch. Each engine.Frame()
 * then consumes one batch, so the assertions after it read the edges and held state of that frame.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/input/scripted_input.h"

namespace airlift {
namespace {

struct InputTest : ::testing::Test {
  // poller is built from engine and script, so it must stay declared after both: members are
  // constructed in declaration order.
  InputTest() : poller(engine, script) { engine.AddSystem(poller); }
  Input& input() { return *engine.FindService<Input>(); }
  Engine engine;
  ScriptedInput script;
  InputPoller poller;
};

TEST_F(InputTest, PressHoldAndReleaseAcrossFrames) {
  script.Press({10, 20});
  script.NextFrame();
  script.MoveTo({30, 40});
  script.NextFrame();
  script.Release();
  engine.Frame();
  EXPECT_TRUE(input().GetMouseButtonDown(0));
  EXPECT_TRUE(input().GetMouseButton(0));
  EXPECT_EQ(input().MousePosition(), glm::vec2(10, 20));
  engine.Frame();
  EXPECT_FALSE(input().GetMouseButtonDown(0));
  EXPECT_TRUE(input().GetMouseButton(0));
  EXPECT_EQ(input().MousePosition(), glm::vec2(30, 40));
  engine.Frame();
  EXPECT_TRUE(input().GetMouseButtonUp(0));
  EXPECT_FALSE(input().GetMouseButton(0));
  EXPECT_EQ(input().MousePosition(), glm::vec2(30, 40));
  // The script has run out, so this frame only ages the state: an up edge lasts one frame.
  engine.Frame();
  EXPECT_FALSE(input().GetMouseButtonUp(0));
}

TEST_F(InputTest, ATapWithinOneFrameShowsBothEdges) {
  script.Press({5, 5});
  script.Release({6, 6});
  engine.Frame();
  // Both edges survive although the button is already up again, so a quick tap is not lost between
  // frames.
  EXPECT_TRUE(input().GetMouseButtonDown(0));
  EXPECT_TRUE(input().GetMouseButtonUp(0));
  EXPECT_FALSE(input().GetMouseButton(0));
}

TEST_F(InputTest, OddPointerInputIsIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  script.Release({1, 1});            // release without a press
  script.Press({2, 2}, 7);           // a button that does not exist
  script.MoveTo({nan, 3});           // not a position
  script.MoveTo({std::numeric_limits<float>::infinity(), 0});
  engine.Frame();
  EXPECT_FALSE(input().GetMouseButtonUp(0));
  EXPECT_FALSE(input().GetMouseButtonDown(7));
  // The press of button 7 sets no edge but still moves the pointer to its (2, 2); the NaN and
  // infinite moves queued after it leave that position standing.
  EXPECT_EQ(input().MousePosition(), glm::vec2(2, 2));

  script.Press({4, 4});
  script.NextFrame();
  script.Press({9, 9});  // a second press of a held button: another finger
  engine.Frame();
  engine.Frame();
  EXPECT_FALSE(input().GetMouseButtonDown(0));
  EXPECT_TRUE(input().GetMouseButton(0));
  EXPECT_EQ(input().MousePosition(), glm::vec2(4, 4)) << "the other finger does not move the pointer";
  script.Release({4, 4});
  script.NextFrame();
  script.Release({9, 9});  // that finger lifting after the first one
  engine.Frame();
  engine.Frame();
  EXPECT_FALSE(input().GetMouseButtonUp(0));
  EXPECT_EQ(input().MousePosition(), glm::vec2(4, 4));
}

TEST_F(InputTest, KeysHaveTheSameEdges) {
  script.KeyDown(Key::R);
  script.NextFrame();
  script.KeyUp(Key::R);
  engine.Frame();
  EXPECT_TRUE(input().GetKeyDown(Key::R));
  EXPECT_TRUE(input().AnyKeyDown());
  EXPECT_FALSE(input().GetKeyDown(Key::Space));
  engine.Frame();
  EXPECT_TRUE(input().GetKeyUp(Key::R));
  EXPECT_FALSE(input().GetKey(Key::R));
}

}  // namespace
}  // namespace airlift
