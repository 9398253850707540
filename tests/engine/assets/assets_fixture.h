#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/asset_database.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "tests/engine/assets/asset_test_types.h"

namespace airlift::asset_test {

inline const char* const kDataRoot = AIRLIFT_SOURCE_DIR "/tests/engine/assets/data";

// An engine whose scene manager loads the fixture files, with the log captured.
class AssetsFixture : public ::testing::Test {
 protected:
  AssetsFixture() : assets(kDataRoot) {
    assets.SetLayerNames({{"Default", 0}, {"Rope", 8}});
    engine.Scenes().SetLoader(MakeSceneLoader(assets));
  }

  Scene& Load(const std::string& path) {
    engine.Scenes().LoadSceneNow(path);
    return *engine.ActiveScene();
  }

  std::vector<std::string> ErrorLines() const {
    std::vector<std::string> lines;
    for (const auto& line : log.Lines()) {
      if (line.level == LogLevel::Error) lines.push_back(line.text);
    }
    return lines;
  }

  static SceneObject& Child(const SceneObject& root, const std::string& path) {
    SceneObject* found = root.FindChild(path);
    if (!found) throw std::runtime_error("no child " + path + " below " + root.name);
    return *found;
  }
  static SceneObject& Root(const Scene& scene, const std::string& name) {
    SceneObject* found = scene.Find(name);
    if (!found) throw std::runtime_error("no root " + name);
    return *found;
  }

  // Declared in this order so that the engine goes first and the log capture last.
  LogCapture log;
  AssetDatabase assets;
  Engine engine;
};

}  // namespace airlift::asset_test
