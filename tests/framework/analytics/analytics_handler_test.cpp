/*
 * Checks that AnalyticsHandler turns level calls into publisher kit events, in memory and in the
 * kit's file, and copes with having no kit. The kit is an engine service that each test installs
 * itself, so one test can start without it. Each test works in a fresh temporary folder that is
 * removed afterwards.
 */
#include "framework/analytics/analytics_handler.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/platform/publisher_kit.h"

namespace Template::Scripts::Analytics {
namespace {

using airlift::PublisherEvent;
using airlift::PublisherEventKind;

class AnalyticsHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "airlift-analytics-XXXXXX").string();
    // mkdtemp replaces the trailing X characters inside the buffer, so it needs writable storage,
    // and the real folder name exists only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    _folder = pattern;
    airlift::Scene& scene = engine.Scenes().CreateScene("analytics");
    handler = &scene.CreateObject("Analytics").AddComponent<AnalyticsHandler>();
  }
  void TearDown() override {
    std::error_code error;
    // The error_code overload reports a failed removal through the argument instead of throwing
    // out of TearDown.
    std::filesystem::remove_all(_folder, error);
  }
  airlift::PublisherKit& InstallKit() {
    return engine.SetService(std::make_unique<airlift::PublisherKit>(_folder));
  }

  airlift::Engine engine;
  AnalyticsHandler* handler = nullptr;
  std::filesystem::path _folder;
};

TEST_F(AnalyticsHandlerTest, ForwardsEachCallToItsKitEvent) {
  airlift::PublisherKit& kit = InstallKit();
  handler->StartLevel(2);
  handler->Restart(2);
  handler->FailLevel(2);
  handler->SendEvent("tutorial_done");  // free-form events go nowhere
  handler->CompleteLevel(2);
  // Five calls give five events, but not one for one: SendEvent adds none and CompleteLevel adds
  // two, the interstitial first.
  const std::vector<PublisherEvent> expected = {
      {PublisherEventKind::LevelStarted, 2},
      {PublisherEventKind::LevelRestart, 2},
      {PublisherEventKind::LevelFailed, 2},
      {PublisherEventKind::Interstitial, 2, std::nullopt, -1},
      {PublisherEventKind::LevelComplete, 2},
  };
  EXPECT_EQ(kit.Events(), expected);
}

TEST_F(AnalyticsHandlerTest, EveryCompletionIsOneInterstitialThenTheCompletionForTheSameLevel) {
  airlift::PublisherKit& kit = InstallKit();
  // The repeated 2 and the step back from 9 to 5 show that levels are neither merged nor expected
  // to rise.
  const std::vector<int> levels = {1, 2, 2, 9, 5};
  for (int level : levels) {
    handler->StartLevel(level);
    handler->CompleteLevel(level);
  }
  const std::vector<PublisherEvent>& events = kit.Events();
  // One event from StartLevel and two from CompleteLevel make 3 per level, 15 in all. Level 9 at
  // index 3 therefore owns events 9 to 11, and the assertion guards that indexing.
  ASSERT_EQ(events.size(), 3 * levels.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(levels[i]);
    EXPECT_EQ(events[3 * i + 1], (PublisherEvent{PublisherEventKind::Interstitial, levels[i], std::nullopt, -1}));
    EXPECT_EQ(events[3 * i + 2], (PublisherEvent{PublisherEventKind::LevelComplete, levels[i]}));
  }
  // The same order reaches the file.
  std::ifstream in(kit.FilePath());
  std::vector<std::string> kinds;
  // The file holds one JSON object per line, so each line is parsed by itself.
  for (std::string line; std::getline(in, line);) kinds.push_back(nlohmann::json::parse(line)["event"]);
  ASSERT_EQ(kinds.size(), events.size());
  EXPECT_EQ(kinds[1], "interstitial");
  EXPECT_EQ(kinds[2], "level_complete");
}

TEST_F(AnalyticsHandlerTest, WithoutAKitDropsEventsWithOneWarning) {
  airlift::LogCapture log;
  handler->StartLevel(1);
  handler->CompleteLevel(1);
  // Both calls found no kit, yet the warning is logged once.
  EXPECT_EQ(log.Count("no publisher kit"), 1u);
  // A kit installed later is found at the next call.
  airlift::PublisherKit& kit = InstallKit();
  handler->Restart(1);
  // The list holds the restart alone: events dropped earlier are not replayed into a kit installed
  // later.
  EXPECT_EQ(kit.Events(), (std::vector<PublisherEvent>{{PublisherEventKind::LevelRestart, 1}}));
}

}  // namespace
}  // namespace Template::Scripts::Analytics
