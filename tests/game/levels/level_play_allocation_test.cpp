// Whole plays of real levels, by their recorded wins, from Play to the win panel. Steady play
// allocates nothing: allocations come in short bursts around the moments the game makes or
// removes something (a throw, a fastening and the next rope segment, the decision, the ropes'
// checkers, the freed bots, a demolition's pieces, the panels), as the new parts are taken in;
// the progress stored at the decision is written without allocating. A frame that allocated on its own every frame (as paying out a
// throw's rope did) makes a long run of allocating frames, which this test finds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/input/input.h"
#include "engine/input/input_replay.h"
#include "game/flow/game_controller.h"
#include "game/flow/view.h"
#include "tests/support/allocation_count.h"
#include "tests/support/build_list.h"
#include "tests/support/scene_harness.h"

namespace {

using airlift::testing::HarnessOptions;
using airlift::testing::SceneHarness;

// Frames in a row that may allocate around one moment. A fastening is the longest: the handle
// reaches the hand, the old rope's end is pinned, the next segment is made, generated and first
// stepped (its solver and the physics world size their buffers for it), over some six frames.
constexpr int kLongestBurst = 8;

size_t PartsOf(const airlift::SceneObject& object) {
  size_t parts = 1 + object.Components().size();
  for (const auto& child : object.Children()) parts += PartsOf(*child);
  return parts;
}

size_t PartsOf(airlift::Scene& scene) {
  size_t parts = 0;
  for (const auto& root : scene.Roots()) parts += PartsOf(*root);
  return parts;
}

struct LevelPlay {
  const char* name;  // of the scene and of its recorded win
};

class LevelPlayAllocations : public ::testing::TestWithParam<LevelPlay> {};

TEST_P(LevelPlayAllocations, FromPlayToTheWinPanelOnlyShortBurstsAllocate) {
  const LevelPlay& level = GetParam();
  airlift::InputReplay replay;
  std::vector<std::string> errors;
  ASSERT_TRUE(replay.Load(std::string(AIRLIFT_SOURCE_DIR) + "/assets/replays/levels/" + level.name + ".jsonl", errors))
      << (errors.empty() ? "" : errors.front());
  HarnessOptions options;
  options.input = &replay;
  SceneHarness game(options);
  ASSERT_TRUE(game.Load(airlift::testing::BuildIndexOf(level.name)));
  const GameController* controller = game.Find<GameController>();
  const View* view = game.Find<View>();
  const airlift::Input* input = game.GetEngine().FindService<airlift::Input>();
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->winPanel);

  // The start panel's frames are the scene's warm-up; Play is the replay's first tap.
  ASSERT_TRUE(game.StepUntil([&] { return controller->ReturnIfCanShoot(); }, 600)) << "Play was not pressed";
  int frames = 0, throws = 0, quiet = 0, run = 0, longestRun = 0, longestAt = 0;
  std::string allocating;  // frame since Play: allocations, '+' where it made something
  size_t parts = PartsOf(game.ActiveScene());
  for (; frames < 60 * 60 && !view->winPanel->ActiveInHierarchy(); ++frames) {
    const bool decided = controller->IsDecided();
    const long before = airlift::testing::allocationCount.load();
    game.Step();
    const long count = airlift::testing::allocationCount.load() - before;
    const size_t now = PartsOf(game.ActiveScene());
    const bool made = now != parts || decided != controller->IsDecided();
    parts = now;
    if (input && input->GetMouseButtonUp(0)) ++throws;
    if (count == 0) {
      ++quiet;
      run = 0;
      continue;
    }
    allocating += " " + std::to_string(frames) + ":" + std::to_string(count) + (made ? "+" : "");
    if (++run > longestRun) {
      longestRun = run;
      longestAt = frames;
    }
  }
  ASSERT_TRUE(view->winPanel->ActiveInHierarchy()) << "no win panel after " << frames << " frames";
  EXPECT_TRUE(controller->IsWon());
  EXPECT_GE(throws, 1);
  EXPECT_LE(longestRun, kLongestBurst) << longestRun << " frames in a row allocated, to frame " << longestAt
                                       << " since Play; allocating frames (frame:allocations):" << allocating;
  // Most of the play is quiet: the throws' flights, the chain hanging, the fly-away.
  EXPECT_GT(quiet * 10, frames * 8) << quiet << " of " << frames << " frames allocated nothing:" << allocating;
}

// A helicopter level of one bot, a helicopter level of the longest chain, and a level whose
// rope starts at its first bot and ends at the helicopter.
INSTANTIATE_TEST_SUITE_P(Levels, LevelPlayAllocations,
                         ::testing::Values(LevelPlay{"level_01"}, LevelPlay{"level_39"}, LevelPlay{"level_30"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
