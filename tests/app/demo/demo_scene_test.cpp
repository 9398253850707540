/*
 * Loads the demo scene in a test harness, steps it until it asks to quit, and checks what was
 * signalled, logged and shown on the way. Recorders made after the first step count the signals;
 * the log, a label's text and the clock are read once the run has ended.
 */
#include <gtest/gtest.h>

#include "engine/ui/text_label.h"
#include "framework/signal/structs.h"
#include "tests/support/scene_harness.h"
#include "tests/support/signal_recorder.h"

namespace airlift {
namespace {

using Template::Scripts::Signal::Structs;

TEST(DemoScene, WiresItsComponentsAndRunsToItsEnd) {
  testing::SceneHarness game;
  ASSERT_TRUE(game.Load("scenes/demo.json"));
  EXPECT_EQ(game.ActiveScene().Name(), "Demo");
  game.Step();  // the bootstrap injects in its Start
  testing::SignalRecorder<Structs::OnPlayLevel> pulses;
  testing::SignalRecorder<Structs::OnFinishGame> finishes;
  ASSERT_TRUE(pulses.Attached());

  ASSERT_TRUE(game.StepUntil([&] { return game.GetEngine().QuitRequested(); }, 600));
  EXPECT_EQ(pulses.Count(), 4u);
  // Asserted, not just expected, because the next check indexes the first element, which an empty
  // list does not have.
  ASSERT_EQ(finishes.Count(), 1u);
  EXPECT_TRUE(finishes.received[0].Finished);
  EXPECT_TRUE(game.Log().Contains("demo: the first listener heard 4 pulses, then the finish (won)"));
  EXPECT_TRUE(game.Log().Contains("demo: the second listener heard 4 pulses"));
  auto* text = game.Find("Canvas/First Text")->GetComponent<TextLabel>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text, "the first listener: 4 pulses, then the finish");
  for (const auto& line : game.Log().Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
  // 4 pulses of 0.5 s, then a quarter second before the first listener ends the run.
  EXPECT_NEAR(game.GetEngine().GetTime().CurrentTime(), 2.25, 0.05);
}

}  // namespace
}  // namespace airlift
