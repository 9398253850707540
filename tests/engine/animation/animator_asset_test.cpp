/*
 * Loads animator controllers through the asset database rather than by calling the controller's
 * own loader. One test covers a good file asked for twice, the other a broken file written to a
 * temporary folder that serves as the assets root.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace airlift {
namespace {

TEST(AnimatorAsset, ASceneFieldNamingAControllerLoadsItOnceThroughTheAssetDatabase) {
  AssetDatabase assets(std::filesystem::path(AIRLIFT_SOURCE_DIR) / "assets");
  LoadResult result;
  auto first = assets.LoadAsset<AnimatorController>("animations/panels.json", result);
  auto second = assets.LoadAsset<AnimatorController>("animations/panels.json", result);
  ASSERT_TRUE(first) << result.Text();
  EXPECT_TRUE(result.Ok()) << result.Text();
  // Compares the two handles, not their contents: a second parse would give an equal but separate
  // controller and fail here.
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->assetPath, "animations/panels.json");
  EXPECT_GE(first->FindState("Main"), 0);
}

TEST(AnimatorAsset, ABrokenControllerReportsItsFileAndPlace) {
  const auto root = std::filesystem::temp_directory_path() / "airlift-animator-asset-test";
  std::filesystem::create_directories(root / "animations");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the database reads it.
  std::ofstream(root / "animations" / "bad.json") << R"({ "states": [ { "name": 3 } ] })";
  AssetDatabase assets(root);
  LoadResult result;
  EXPECT_FALSE(assets.LoadAsset<AnimatorController>("animations/bad.json", result));
  // Fatal, because the next lines index the first error.
  ASSERT_FALSE(result.Ok());
  EXPECT_EQ(result.errors[0].file, "animations/bad.json");
  EXPECT_NE(result.errors[0].message.find("states[0].name"), std::string::npos) << result.Text();
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace airlift
