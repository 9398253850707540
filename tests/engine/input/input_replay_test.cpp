#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/input_replay.h"

namespace airlift {
namespace {

TEST(InputReplay, DeliversEachEventOnItsFrame) {
  InputReplay replay;
  std::vector<std::string> errors;
  ASSERT_TRUE(replay.Parse("# a throw\n"
                           "{\"frame\": 2, \"press\": [100, 200]}\n"
                           "\n"
                           "{\"frame\": 3, \"move\": [150, 150]}\n"
                           "{\"frame\": 3, \"release\": [160, 140]}\n"
                           "{\"frame\": 5, \"keyDown\": \"R\"}\n",
                           "throw.jsonl", errors))
      << errors.front();
  EXPECT_EQ(replay.LastFrame(), 5);
  Input input;
  input.BeginFrame();
  replay.Poll(input);  // frame 1: nothing
  EXPECT_FALSE(input.GetMouseButton(0));
  input.BeginFrame();
  replay.Poll(input);  // frame 2
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.MousePosition(), glm::vec2(100, 200));
  input.BeginFrame();
  replay.Poll(input);  // frame 3: move then release, both this frame
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_EQ(input.MousePosition(), glm::vec2(160, 140));
  input.BeginFrame();
  replay.Poll(input);
  input.BeginFrame();
  replay.Poll(input);  // frame 5
  EXPECT_TRUE(input.GetKeyDown(Key::R));
  EXPECT_TRUE(replay.Finished());
}

TEST(InputReplay, EveryBadLineIsReportedWithItsNumber) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"not json", "replay.jsonl:1: expected one JSON object"},
      {"{\"press\": [1, 2]}", "replay.jsonl:1: expected \"frame\": a frame number from 1"},
      {"{\"frame\": 0, \"press\": [1, 2]}", "replay.jsonl:1: expected \"frame\": a frame number from 1"},
      {"{\"frame\": 1, \"press\": [1]}", "replay.jsonl:1: \"press\" expects [x, y] in pixels"},
      {"{\"frame\": 1, \"keyDown\": \"Hyper\"}", "replay.jsonl:1: \"keyDown\" names no key (\"Hyper\")"},
      {"{\"frame\": 1}", "replay.jsonl:1: expected exactly one of press, move, release, keyDown, keyUp"},
      {"{\"frame\": 1, \"press\": [1, 2], \"button\": 9}", "replay.jsonl:1: \"button\" is 0, 1 or 2"},
  };
  for (const auto& c : cases) {
    InputReplay replay;
    std::vector<std::string> errors;
    EXPECT_FALSE(replay.Parse(c.line, "replay.jsonl", errors)) << c.line;
    ASSERT_EQ(errors.size(), 1u) << c.line;
    EXPECT_EQ(errors[0], c.message);
  }
  InputReplay replay;
  std::vector<std::string> errors;
  EXPECT_FALSE(replay.Parse("{\"frame\": 5, \"keyDown\": \"R\"}\n{\"frame\": 4, \"keyUp\": \"R\"}", "r", errors));
  EXPECT_EQ(errors.at(0), "r:2: frame 4 comes before frame 5");
  EXPECT_EQ(KeyFromName("F12"), Key::F12);
  EXPECT_EQ(KeyFromName("F13"), Key::Unknown);
  EXPECT_EQ(KeyFromName("space"), Key::Unknown);
}

}  // namespace
}  // namespace airlift
