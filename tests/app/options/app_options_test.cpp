#include <gtest/gtest.h>

#include "app/app_options.h"

namespace airlift {
namespace {

TEST(AppOptions, ReadsEveryOption) {
  auto p = ParseAppOptions({"--scene", "3", "--headless", "--frames", "120", "--screenshot", "out.png",
                            "--data-dir", "d", "--replay", "r.jsonl", "--gles"});
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.options.sceneIndex, 3);
  EXPECT_FALSE(p.options.scenePath);
  EXPECT_TRUE(p.options.headless);
  EXPECT_EQ(p.options.frames, 120);
  EXPECT_EQ(p.options.screenshot, "out.png");
  EXPECT_EQ(p.options.dataDir, "d");
  EXPECT_EQ(p.options.replay, "r.jsonl");
  EXPECT_TRUE(p.options.gles);
  EXPECT_EQ(ParseAppOptions({"--scene", "assets/scenes/sandbox.json"}).options.scenePath, "assets/scenes/sandbox.json");
}

TEST(AppOptions, RejectsWhatItDoesNotUnderstand) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "ten"}, "--frames: expected a count of frames, found 'ten'"},
      {{"--frames", "-1"}, "--frames: expected a count of frames, found '-1'"},
      {{"--scene", "-2"}, "--scene: a build index is 0 or more, found -2"},
      {{"--fly"}, "unknown option '--fly'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAppOptions(c.args).error, c.error);
}

}  // namespace
}  // namespace airlift
