#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace airlift::testing {

// The scenes of the game's own build list, in order ("scenes/level_01.json"...).
inline nlohmann::json BuildListScenes() {
  std::ifstream in(std::string(AIRLIFT_SOURCE_DIR) + "/assets/scenes/build.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  nlohmann::json list = nlohmann::json::parse(text, nullptr, true, true);
  return list.is_object() ? list.at("scenes") : list;
}

// The build index of a scene of the game's own build list ("level_17" for
// scenes/level_17.json), so that a test of a real level follows it when levels are added
// before it. Throws when the scene is not listed.
inline int BuildIndexOf(const std::string& name) {
  const nlohmann::json scenes = BuildListScenes();
  for (size_t i = 0; i < scenes.size(); ++i) {
    if (scenes[i].get<std::string>() == "scenes/" + name + ".json") return static_cast<int>(i);
  }
  throw std::runtime_error("scenes/" + name + ".json is not in assets/scenes/build.json");
}

}  // namespace airlift::testing
