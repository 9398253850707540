/*
 * Runs PublisherKit against real files in a temporary folder and compares what it remembers in
 * memory with the JSON lines it leaves in events.jsonl. A test makes calls on a kit, reads the
 * file back through Lines and turns single lines into JSON with Parse. The cases differ in what
 * the kit finds at the start: an empty folder, a file from an earlier kit, a file that stops in
 * the middle of a line, or no folder at all.
 */
#include "engine/platform/publisher_kit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

using Json = nlohmann::json;
using airlift::testing::FileText;

// getline drops the newline and also returns a last piece that has none, so the result cannot tell
// whether the file ends in a newline. A file that cannot be opened gives an empty vector.
std::vector<std::string> Lines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// With exceptions off, bad text gives a discarded value. The failure is recorded with the line
// itself, and the test carries on with that value.
Json Parse(const std::string& line) {
  Json value = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  EXPECT_FALSE(value.is_discarded()) << "not JSON: " << line;
  return value;
}

TEST(PublisherKit, EachCallIsOneJsonLineAndOneEventInMemory) {
  airlift::testing::TempFolder folder;
  PublisherKit kit(folder.Path());
  kit.LevelStarted(1);
  kit.LevelRestart(1);
  kit.ShowInterstitial({.level = 4}, -1);
  kit.LevelComplete(4);
  kit.LevelFailed(7, 120);

  const std::vector<PublisherEvent> expected = {
      {PublisherEventKind::LevelStarted, 1},
      {PublisherEventKind::LevelRestart, 1},
      {PublisherEventKind::Interstitial, 4, std::nullopt, -1},
      {PublisherEventKind::LevelComplete, 4},
      {PublisherEventKind::LevelFailed, 7, 120},
  };
  EXPECT_EQ(kit.Events(), expected);
  EXPECT_TRUE(kit.Flushed());

  EXPECT_EQ(kit.FilePath(), folder.Path() / "events.jsonl");
  const std::vector<std::string> lines = Lines(kit.FilePath());
  // An assertion that stops the test, because the loop below indexes `expected` with positions
  // taken from `lines`.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const Json line = Parse(lines[i]);
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(line["event"], PublisherKit::KindName(expected[i].kind));
    EXPECT_EQ(line["level"], expected[i].level);
    EXPECT_TRUE(line["time"].is_string());
    // An event without a score must lack the key altogether; a null under "score" would still
    // count as contained.
    EXPECT_EQ(line.contains("score"), expected[i].score.has_value());
    if (expected[i].score) {
      EXPECT_EQ(line["score"], *expected[i].score);
    }
    EXPECT_EQ(line.contains("show_level"), expected[i].kind == PublisherEventKind::Interstitial);
    if (line.contains("show_level")) {
      EXPECT_EQ(line["show_level"], -1);
    }
  }
}

TEST(PublisherKit, AppendsToTheFileOfEarlierRunsAsThePlayersOwnFile) {
  airlift::testing::TempFolder folder;
  { PublisherKit(folder.Path()).LevelStarted(1); }
  {
    PublisherKit kit(folder.Path());
    kit.LevelStarted(2);
    // The first kit's event is in the file but not here: memory holds the calls made on this kit
    // alone.
    EXPECT_EQ(kit.Events().size(), 1u);
  }
  const std::vector<std::string> lines = Lines(folder.Path() / "events.jsonl");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Parse(lines[0])["level"], 1);
  EXPECT_EQ(Parse(lines[1])["level"], 2);
  struct stat info {};
  ASSERT_EQ(::stat((folder.Path() / "events.jsonl").c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(PublisherKit, ClosesALineThatAKilledRunLeftOpen) {
  airlift::testing::TempFolder folder;
  const auto path = folder.Path() / "events.jsonl";
  // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
  // the kit opens the file. It holds one whole line and the start of a second without a newline.
  std::ofstream(path, std::ios::binary) << "{\"event\":\"level_started\",\"level\":1}\n{\"event\":\"lev";
  {
    PublisherKit kit(folder.Path());
    kit.LevelComplete(3);
    kit.LevelStarted(4);
  }
  const std::vector<std::string> lines = Lines(path);
  // One whole line, the torn one and two new events. If the kit appended directly, the event for
  // level 3 would run on from the torn text and only three lines would come back.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "{\"event\":\"lev");  // the torn line stays as it was, alone
  EXPECT_EQ(Parse(lines[0])["level"], 1);
  EXPECT_EQ(Parse(lines[2])["level"], 3);
  EXPECT_EQ(Parse(lines[3])["level"], 4);
  // Lines gives the same result with or without a final newline, so the raw text is checked for
  // it.
  EXPECT_EQ(FileText(path).back(), '\n');
}

TEST(PublisherKit, KeepsEventsWhileTheFolderIsMissingAndWritesThemLater) {
  airlift::testing::TempFolder folder;
  const auto dir = folder.Path() / "later";
  LogCapture log;
  PublisherKit kit(dir);
  kit.LevelStarted(1);
  kit.LevelComplete(1);
  EXPECT_FALSE(kit.Flushed());
  EXPECT_EQ(kit.Events().size(), 2u);
  EXPECT_EQ(log.Count("publisher kit: cannot open"), 1u);  // once, not per event

  std::filesystem::create_directory(dir);
  // The same kit is still in use: this call finds the folder present and writes the two held
  // events before its own, so the file keeps the order of the calls.
  kit.LevelStarted(2);
  EXPECT_TRUE(kit.Flushed());
  const std::vector<std::string> lines = Lines(dir / "events.jsonl");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Parse(lines[0])["event"], "level_started");
  EXPECT_EQ(Parse(lines[1])["event"], "level_complete");
  EXPECT_EQ(Parse(lines[2])["level"], 2);
}

}  // namespace
}  // namespace airlift
