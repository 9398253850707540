/*
 * Covers recorded input from text to playback: parsing one JSON event a line, handing the events
 * to an Input on their frames, writing a recording out and rejecting malformed lines. A replay
 * counts frames by its Poll calls, so each test calls BeginFrame on the input and then Poll
 * exactly once a frame. Key names are checked in both directions, because the text stores keys by
 * name.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/input_replay.h"

namespace airlift {
namespace {

TEST(InputReplay, DeliversEachEventOnItsFrame) {
  InputReplay replay;
  std::vector<std::string> errors;
  // The comment line and the blank line must both be skipped without an error.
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
  // Events of one frame apply in file order, so the release at (160, 140) has the last word over
  // the move to (150, 150).
  EXPECT_EQ(input.MousePosition(), glm::vec2(160, 140));
  input.BeginFrame();
  // Frame 4 has no event but must still be polled, or the key of frame 5 would arrive a frame
  // late.
  replay.Poll(input);
  input.BeginFrame();
  replay.Poll(input);  // frame 5
  EXPECT_TRUE(input.GetKeyDown(Key::R));
  EXPECT_TRUE(replay.Finished());
}

TEST(InputReplay, WrittenEventsReadBackAsTheSameInput) {
  // What a tool records must play back unchanged: fractions of a pixel and other buttons too.
  InputReplay written;
  written.AddPress(3, {270.0f, 480.0f}, 2);
  written.AddMove(4, {201.25f, 433.3f});
  written.AddRelease(6, {120.0f, 380.5f}, 2);
  const std::string text = written.Text();
  // Whole coordinates are written without a decimal point, and the line ends with a newline.
  EXPECT_NE(text.find("{\"frame\": 3, \"press\": [270, 480], \"button\": 2}\n"), std::string::npos) << text;

  InputReplay read;
  std::vector<std::string> errors;
  ASSERT_TRUE(read.Parse(text, "written.jsonl", errors)) << errors.front();
  EXPECT_EQ(read.LastFrame(), 6);
  Input fromWritten;
  Input fromRead;
  // Both replays run side by side, including frame 5, which has no event, so an event shifted by a
  // frame would show up as a difference.
  for (int frame = 1; frame <= 6; ++frame) {
    fromWritten.BeginFrame();
    fromRead.BeginFrame();
    written.Poll(fromWritten);
    read.Poll(fromRead);
    EXPECT_EQ(fromRead.MousePosition(), fromWritten.MousePosition()) << "frame " << frame;
    for (int button = 0; button < Input::kButtons; ++button) {
      EXPECT_EQ(fromRead.GetMouseButton(button), fromWritten.GetMouseButton(button)) << "frame " << frame;
      EXPECT_EQ(fromRead.GetMouseButtonUp(button), fromWritten.GetMouseButtonUp(button)) << "frame " << frame;
    }
  }
  // Comparing the two inputs would also succeed if neither had moved, so the final position is
  // checked against the recorded release.
  EXPECT_EQ(fromRead.MousePosition(), glm::vec2(120.0f, 380.5f));
}

TEST(InputReplay, KeyNamesReadBack) {
  // Walks the enum by number up to Count, so a key added between A and Count is tested without
  // touching this loop.
  for (int k = static_cast<int>(Key::A); k < static_cast<int>(Key::Count); ++k) {
    const Key key = static_cast<Key>(k);
    EXPECT_EQ(KeyFromName(KeyName(key)), key) << KeyName(key);
  }
  EXPECT_EQ(KeyName(Key::Unknown), "");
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
    // One mistake gives one message; a bad line must not set off further errors.
    ASSERT_EQ(errors.size(), 1u) << c.line;
    EXPECT_EQ(errors[0], c.message);
  }
  InputReplay replay;
  std::vector<std::string> errors;
  // Frames may repeat, as two events on frame 3 do in the first test, but they may not go
  // backwards. The message carries the number of the second line.
  EXPECT_FALSE(replay.Parse("{\"frame\": 5, \"keyDown\": \"R\"}\n{\"frame\": 4, \"keyUp\": \"R\"}", "r", errors));
  EXPECT_EQ(errors.at(0), "r:2: frame 4 comes before frame 5");
  EXPECT_EQ(KeyFromName("F12"), Key::F12);
  // A name that matches no key gives Key::Unknown, which is how a caller can tell that the lookup
  // failed.
  EXPECT_EQ(KeyFromName("F13"), Key::Unknown);
  EXPECT_EQ(KeyFromName("space"), Key::Unknown);
}

}  // namespace
}  // namespace airlift
