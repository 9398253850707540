// Warm frames of a level allocate nothing: waiting, aiming, and the chain hanging and flying
// away. Frames where something is made (a throw paying out rope, a fastening building the next
// segment, the panels of the end) are not counted here.
#include <gtest/gtest.h>

#include <functional>

#include "game/flow/game_controller.h"
#include "tests/support/allocation_count.h"
#include "tests/support/scene_harness.h"

namespace {

using airlift::testing::SceneHarness;

// What the frames allocate; the scripted pointer moves of `each` are the test's, not counted.
long AllocationsOver(SceneHarness& game, int frames, const std::function<void(int)>& each = {}) {
  long count = 0;
  for (int i = 0; i < frames; ++i) {
    if (each) each(i);
    const long before = airlift::testing::allocationCount.load();
    game.Step();
    count += airlift::testing::allocationCount.load() - before;
  }
  return count;
}

TEST(LevelAllocations, WaitingAimingAndTheFlyAwayAllocateNothing) {
  SceneHarness game;
  ASSERT_TRUE(game.Load(1));
  game.Step(20);
  game.Tap({270, 220});  // Play
  game.Step(60);
  EXPECT_EQ(AllocationsOver(game, 60), 0) << "waiting with the handle held";

  game.Press({240, 369});
  game.Step(10);  // the arrow's parts are made once, at the first aim
  EXPECT_EQ(AllocationsOver(game, 60, [&](int i) { game.MoveTo({240.0f - i, 369.0f + 3.7f * i}); }), 0)
      << "aiming";
  game.MoveTo({180, 591});
  game.Step();
  game.Release();

  const GameController* controller = game.Find<GameController>();
  ASSERT_TRUE(game.StepUntil([&] { return controller->IsDecided(); }, 300));
  ASSERT_TRUE(controller->IsWon());
  game.Step(200);  // the ropes get their checkers, the bots are freed, the helicopter sets off
  EXPECT_EQ(AllocationsOver(game, 120), 0) << "the chain hanging and flying away";
}

}  // namespace
