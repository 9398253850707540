#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace airlift::testing {

// Copies the project's assets folder to `root`/assets and makes the helicopter test scene a
// whole level there: with the level canvas (start panel and Play button, win and lose panels)
// under its bootstrap, as level 1 of the build list. Returns the copy's path. For tests that
// play a level from Play to its end panel through the public inputs only.
inline std::filesystem::path MakeFullLevelAssets(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  const fs::path assets = root / "assets";
  fs::copy(fs::path(AIRLIFT_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
  std::ifstream in(assets / "scenes/rope_heli_test.json");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json scene = nlohmann::json::parse(text.str(), nullptr, true, /*ignore_comments=*/true);
  for (nlohmann::json& object : scene["objects"]) {
    if (object["id"] == "bootstrap") {
      object["children"].push_back({{"id", "canvas"}, {"template", "templates/level_canvas.json"}});
    }
  }
  scene["name"] = "Heli Level";
  std::ofstream(assets / "scenes/heli_level.json") << scene.dump(1);
  std::ofstream(assets / "scenes/build.json") << R"(["scenes/demo.json", "scenes/heli_level.json"])";
  return assets;
}

}  // namespace airlift::testing
