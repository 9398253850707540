/*
 * Feeds JSON to the physics settings parser, directly and through the loader that looks for
 * config/physics.json under a given directory, and compares the resulting settings and error
 * texts. Problems come back as texts in the caller's vector, and the settings returned beside them
 * still hold usable defaults. Some tests touch the disk: one reads the project's own assets,
 * another writes a temporary file.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/physics/physics_settings.h"

namespace airlift {
namespace {

TEST(PhysicsSettingsTest, ReadsLayersGravityAndIgnoredPairs) {
  // Position in the list is the layer index: the seven entries between Default and Rope put Rope
  // at 8 and Bot at 9. An ignored pair may use names or numbers, so [9, 9] stops Bot colliding
  // with itself.
  const auto json = nlohmann::json::parse(R"({
    "layers": ["Default", "", "", "", "", "", "", "", "Rope", "Bot"],
    "gravity": [0, -5, 0],
    "ignore": [["Rope", "Bot"], [9, 9]]
  })");
  std::vector<std::string> errors;
  const PhysicsSettings s = ParsePhysicsSettings(json, "config/physics.json", errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(s.LayerIndex("Bot"), 9);
  EXPECT_EQ(s.gravity, glm::vec3(0, -5, 0));
  EXPECT_FALSE(s.Collides(8, 9));
  EXPECT_FALSE(s.Collides(9, 8));
  EXPECT_FALSE(s.Collides(9, 9));
  EXPECT_TRUE(s.Collides(0, 9));
  // A name that matches no layer adds no bit, so the mask is 256 + 512 = 768.
  EXPECT_EQ(s.LayerMask({"Rope", "Bot", "missing"}), (1u << 8) | (1u << 9));
  EXPECT_EQ(s.solverIterations, 10);  // Bullet's own when the file names none
  const auto more = ParsePhysicsSettings(nlohmann::json::parse(R"({"solverIterations": 40})"), "p", errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(more.solverIterations, 40);
}

TEST(PhysicsSettingsTest, BadEntriesAreReportedWithTheirPlaceAndSkipped) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each text holds a single mistake, because the loop demands exactly one error and compares its
  // full wording.
  const Case cases[] = {
      {R"({"layers": ["Default", "A", 7]})", "config/physics.json: layers[2]: expected a text, found an integer"},
      {R"({"layers": "Default"})", "config/physics.json: layers: expected a list, found a text"},
      {R"({"layers": ["A", "A"]})", "config/physics.json: layers[1]: layer name 'A' is already used by layers[0]"},
      {R"({"gravity": [0, -9.81]})", "config/physics.json: gravity: expected a list of 3 numbers, found a list"},
      {R"({"ignore": [["Default", "Nope"]]})", "config/physics.json: ignore[0][1]: unknown layer 'Nope'"},
      {R"({"ignore": [["Default"]]})", "config/physics.json: ignore[0]: expected a pair of layers [a, b], found a list"},
      {R"({"ignore": [[0, 40]]})", "config/physics.json: ignore[0][1]: layer index out of range 0..31: 40"},
      {R"({"solverIterations": 0})",
       "config/physics.json: solverIterations: expected a whole number from 1 to 1000, found 0"},
      {R"({"gravty": [0, 0, 0]})", "config/physics.json: gravty: unknown setting"},
      {R"([1, 2])", "config/physics.json: expected an object, found a list"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    const PhysicsSettings s = ParsePhysicsSettings(nlohmann::json::parse(c.text), "config/physics.json", errors);
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_EQ(errors[0], c.error);
    EXPECT_EQ(s.gravity, glm::vec3(0, -9.81f, 0)) << c.text;  // still usable
  }
}

TEST(PhysicsSettingsTest, MissingFileGivesDefaultsAndTheShippedFileIsClean) {
  std::vector<std::string> errors;
  // Nothing here creates this directory; the test needs it absent so that the loader finds no
  // file.
  const auto empty = std::filesystem::temp_directory_path() / "airlift_no_physics_config";
  const PhysicsSettings defaults = LoadPhysicsSettings(empty, errors);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(defaults.LayerIndex("Default"), 0);
  EXPECT_TRUE(defaults.Collides(3, 17));

  const PhysicsSettings shipped = LoadPhysicsSettings(std::filesystem::path(AIRLIFT_SOURCE_DIR) / "assets", errors);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(shipped.LayerIndex("UI"), 5);
}

TEST(PhysicsSettingsTest, BrokenJsonIsReportedNotThrown) {
  const auto dir = std::filesystem::temp_directory_path() / ("airlift_physics_settings_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "config");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loader opens it.
  std::ofstream(dir / "config" / "physics.json") << "{ \"layers\": [ ";
  std::vector<std::string> errors;
  const PhysicsSettings s = LoadPhysicsSettings(dir, errors);
  // Cleanup comes before the checks because a failing ASSERT returns from the test at once.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("config/physics.json: not valid JSON", 0), 0u) << errors[0];
  EXPECT_EQ(s.LayerIndex("Default"), 0);
}

}  // namespace
}  // namespace airlift
