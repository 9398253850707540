// Whole plays of real levels, by their recorded wins, from Play to the win panel. Play up to the
// decision allocates nothing at all: the throws, the fastenings (whose rope segments the level
// made as it loaded), the chain hanging. From the decision on, allocations still come in short
// bursts where the physics takes in the bots' ragdolls and the ropes' checkers; the win panel
// appears without allocating, and the progress stored at the decision is written without
// allocating. A frame that allocated on its own every frame (as paying out a throw's rope did)
// makes a long run of allocating frames, which this test finds. Where play itself still makes
// something the physics must take in (a hook's joint, a demolition's pieces), the level's row
// says so and those frames are held to the bursts' rule.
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

// Frames in a row that may allocate around one moment after the decision: a rope's bot let go
// as a ragdoll, its bones taken in by the physics over a few frames.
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
  // What of the play before the decision still allocates, or null for nothing.
  const char* playAllocates = nullptr;
};

class LevelPlayAllocations : public ::testing::TestWithParam<LevelPlay> {};

TEST_P(LevelPlayAllocations, PlayAllocatesNothingAndTheEndOnlyInShortBursts) {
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
  int frames = 0, throws = 0, quiet = 0, run = 0, longestRun = 0, longestAt = 0, decidedAt = -1;
  long inPlay = 0, afterDecision = 0, panelFrame = 0;
  std::string allocating;  // frame since Play: allocations, '+' where it made something
  std::string allocatingInPlay;
  size_t parts = PartsOf(game.ActiveScene());
  for (; frames < 60 * 60 && !view->winPanel->ActiveInHierarchy(); ++frames) {
    const bool decided = controller->IsDecided();
    const long before = airlift::testing::allocationCount.load();
    game.Step();
    const long count = airlift::testing::allocationCount.load() - before;
    // The deciding frame (the last bot fastened, or the helicopter met) begins the level's end:
    // the handle is destroyed there.
    const bool playing = !controller->IsDecided();
    if (!decided && !playing) decidedAt = frames;
    if (playing) {
      inPlay += count;
    } else {
      afterDecision += count;
    }
    if (view->winPanel->ActiveInHierarchy()) panelFrame = count;
    const size_t now = PartsOf(game.ActiveScene());
    const bool made = now != parts || decided != controller->IsDecided();
    parts = now;
    if (input && input->GetMouseButtonUp(0)) ++throws;
    if (count == 0) {
      ++quiet;
      run = 0;
      continue;
    }
    const std::string entry = " " + std::to_string(frames) + ":" + std::to_string(count) + (made ? "+" : "");
    if (playing) allocatingInPlay += entry;
    allocating += entry;
    if (playing && level.playAllocates == nullptr) continue;  // counted above, held to zero below
    if (++run > longestRun) {
      longestRun = run;
      longestAt = frames;
    }
  }
  ASSERT_TRUE(view->winPanel->ActiveInHierarchy()) << "no win panel after " << frames << " frames";
  EXPECT_TRUE(controller->IsWon());
  EXPECT_GE(throws, 1);
  EXPECT_GE(decidedAt, 0);
  RecordProperty("allocationsInPlay", std::to_string(inPlay));
  RecordProperty("allocationsAfterDecision", std::to_string(afterDecision));
  if (level.playAllocates == nullptr) {
    EXPECT_EQ(inPlay, 0) << "frames before the decision at " << decidedAt
                         << " allocated (frame:allocations):" << allocatingInPlay;
  }
  EXPECT_EQ(panelFrame, 0) << "the win panel's appearance allocated";
  EXPECT_LE(longestRun, kLongestBurst) << longestRun << " frames in a row allocated, to frame " << longestAt
                                       << " since Play; allocating frames (frame:allocations):" << allocating;
  // Most of the play is quiet: the throws' flights, the chain hanging, the fly-away.
  EXPECT_GT(quiet * 10, frames * 8) << quiet << " of " << frames << " frames allocated nothing:" << allocating;
}

// A helicopter level of one bot, a helicopter level of the longest chain, levels whose rope
// starts at their first bot and ends at the helicopter (one whose win catches a hook, one whose
// win knocks a crate to pieces on the way).
INSTANTIATE_TEST_SUITE_P(Levels, LevelPlayAllocations,
                         ::testing::Values(LevelPlay{"level_01"}, LevelPlay{"level_39"}, LevelPlay{"level_40"},
                                           LevelPlay{"level_10", "the hook's joint, made and removed"},
                                           LevelPlay{"level_30", "the crate's pieces"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
