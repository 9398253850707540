/*
 * Checks how a command line becomes an options struct, and how the random seed of a run is chosen
 * from those options. Parsing returns the options together with an error text that is empty on
 * success, so the tests look at that text before the values. The seed test goes one step further
 * and feeds the chosen seeds to the generator, comparing the numbers it draws.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_options.h"
#include "engine/core/random.h"

namespace airlift {
namespace {

TEST(AppOptions, ReadsEveryOption) {
  // The seed is the largest 64-bit value, so reading it through a signed or narrower type would
  // show up below.
  auto p = ParseAppOptions({"--scene", "3", "--headless", "--frames", "120", "--screenshot", "out.png",
                            "--data-dir", "d", "--replay", "r.jsonl", "--gles", "--seed", "18446744073709551615", "--watch"});
  ASSERT_EQ(p.error, "");
  EXPECT_TRUE(p.options.watch);
  EXPECT_FALSE(ParseAppOptions({"--scene", "3"}).options.watch);
  const auto shots = ParseAppOptions({"--shot", "30:a.png", "--shot", "5:out/b:c.png"});
  ASSERT_EQ(shots.error, "");
  ASSERT_EQ(shots.options.shots.size(), 2u);
  EXPECT_EQ(shots.options.shots[0].frame, 30);
  EXPECT_EQ(shots.options.shots[0].file, "a.png");
  // The split is at the first ':', so "5:out/b:c.png" means frame 5 and a file name that itself
  // holds a colon.
  EXPECT_EQ(shots.options.shots[1].file, "out/b:c.png");
  // One option fills two fields: a number such as 3 sets the index and leaves the path empty,
  // while other text is taken as a path.
  EXPECT_EQ(p.options.sceneIndex, 3);
  EXPECT_FALSE(p.options.scenePath);
  EXPECT_TRUE(p.options.headless);
  EXPECT_EQ(p.options.frames, 120);
  EXPECT_EQ(p.options.screenshot, "out.png");
  EXPECT_EQ(p.options.dataDir, "d");
  EXPECT_EQ(p.options.replay, "r.jsonl");
  EXPECT_TRUE(p.options.gles);
  EXPECT_EQ(p.options.seed, UINT64_MAX);
  EXPECT_EQ(ParseAppOptions({"--scene", "assets/scenes/sandbox.json"}).options.scenePath, "assets/scenes/sandbox.json");
}

TEST(AppOptions, ReadsEditorActionsInOrder) {
  auto p = ParseAppOptions({"--edit", "scenes/level_01.json", "--call", "bot1/Hips:Bot.RecordPose", "--call",
                            "a:b:Mover.Reset", "--save", "--data-dir", "d"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.editScene, "scenes/level_01.json");
  ASSERT_EQ(p.options.calls.size(), 2u);
  EXPECT_EQ(p.options.calls[0].objectPath, "bot1/Hips");
  EXPECT_EQ(p.options.calls[0].component, "Bot");
  EXPECT_EQ(p.options.calls[0].method, "RecordPose");
  // The argument is also kept unsplit; the editor's error messages quote it in that form.
  EXPECT_EQ(p.options.calls[0].text, "bot1/Hips:Bot.RecordPose");
  EXPECT_EQ(p.options.calls[1].objectPath, "a:b");  // the type follows the last ':'
  EXPECT_TRUE(p.options.save);
  EXPECT_FALSE(ParseAppOptions({"--edit", "s.json"}).options.save);
}

TEST(AppOptions, RejectsWhatItDoesNotUnderstand) {
  // Messages are compared whole. The seed ending in 616 is one past the 64-bit maximum and must be
  // refused, not wrapped round to 0. The --edit cases cover both directions: options that need it
  // and options that exclude it, in either order on the command line.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "ten"}, "--frames: expected a count of frames, found 'ten'"},
      {{"--frames", "-1"}, "--frames: expected a count of frames, found '-1'"},
      {{"--scene", "-2"}, "--scene: a build index is 0 or more, found -2"},
      {{"--seed"}, "--seed needs a value"},
      {{"--seed", "-1"}, "--seed: expected a whole number 0 or more, found '-1'"},
      {{"--seed", "12ab"}, "--seed: expected a whole number 0 or more, found '12ab'"},
      {{"--seed", "18446744073709551616"}, "--seed: expected a whole number 0 or more, found '18446744073709551616'"},
      {{"--fly"}, "unknown option '--fly'"},
      {{"--edit"}, "--edit needs a value"},
      {{"--edit", "s.json", "--call", "bot1.Bot.Pose"}, "--call: expected OBJECT_PATH:Component.Method, found 'bot1.Bot.Pose'"},
      {{"--edit", "s.json", "--call", "bot1:Bot"}, "--call: expected OBJECT_PATH:Component.Method, found 'bot1:Bot'"},
      {{"--edit", "s.json", "--call", ":Bot.Pose"}, "--call: expected OBJECT_PATH:Component.Method, found ':Bot.Pose'"},
      {{"--edit", "s.json", "--call", "bot1:Bot.Pose.x"},
       "--call: expected OBJECT_PATH:Component.Method, found 'bot1:Bot.Pose.x'"},
      {{"--call", "bot1:Bot.Pose"}, "--call needs --edit SCENE"},
      {{"--save"}, "--save needs --edit SCENE"},
      {{"--edit", "s.json", "--frames", "10"}, "--edit cannot be combined with --frames"},
      {{"--scene", "2", "--edit", "s.json"}, "--edit cannot be combined with --scene"},
      {{"--edit", "s.json", "--watch"}, "--edit cannot be combined with --watch"},
      {{"--shot", "0:a.png"}, "--shot: expected FRAME:FILE with a frame from 1, found '0:a.png'"},
      {{"--shot", "a.png"}, "--shot: expected FRAME:FILE with a frame from 1, found 'a.png'"},
      {{"--shot", "12:"}, "--shot: expected FRAME:FILE with a frame from 1, found '12:'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAppOptions(c.args).error, c.error);
}

// A player's launch without --seed draws differently from the last one; --seed N repeats a
// run, and runs nobody plays by hand (headless, offscreen, replays) repeat without it.
TEST(AppOptions, TheSeedIsTheGivenOneElseFromTheClockForAPlayer) {
  // Eight draws stand for a whole run: equal seeds must give equal lists.
  auto draws = [](uint64_t seed) {
    Random random(seed);
    std::vector<int> levels;
    for (int i = 0; i < 8; ++i) levels.push_back(random.Range(1, 40));
    return levels;
  };
  const AppOptions player = ParseAppOptions({}).options;
  // The same options are asked twice on purpose, since without --seed each call has to come up
  // with a new seed.
  EXPECT_NE(draws(GameSeed(player, false)), draws(GameSeed(player, false)));
  EXPECT_EQ(GameSeed(ParseAppOptions({"--seed", "42"}).options, false), 42u);
  // A given seed wins even when the second argument is true, which would otherwise select the
  // fixed seed.
  EXPECT_EQ(GameSeed(ParseAppOptions({"--seed", "42"}).options, true), 42u);
  EXPECT_EQ(draws(GameSeed(ParseAppOptions({"--seed", "7"}).options, false)), draws(7));
  // The player's options are unchanged here; the second argument alone switches to the fixed seed.
  EXPECT_EQ(GameSeed(player, true), kFixedSeed);
  EXPECT_EQ(GameSeed(ParseAppOptions({"--headless"}).options, false), kFixedSeed);
  EXPECT_EQ(GameSeed(ParseAppOptions({"--replay", "r.jsonl"}).options, false), kFixedSeed);
  EXPECT_NE(AppUsage().find("--seed N"), std::string::npos);
}

}  // namespace
}  // namespace airlift
