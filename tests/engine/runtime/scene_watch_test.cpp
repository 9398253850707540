#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_material.h"
#include "engine/render/camera.h"
#include "engine/runtime/scene_watch.h"
#include "tests/support/scene_harness.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

// A scene built from a template whose collider names a material: the three kinds of file a
// level is made of (scene, template, data asset).
constexpr const char* kScene = R"({ "name": "Watched", "objects": [
  { "id": "camera", "name": "Main Camera", "tag": "MainCamera", "transform": { "position": [0, 5, 20] },
    "components": [ { "type": "Camera" } ] },
  { "id": "block", "template": "templates/block.json", "name": "Block" } ] })";
constexpr const char* kTemplate = R"({ "id": "root", "name": "Block",
  "components": [ { "type": "BoxCollider", "material": "materials/ice.json" } ] })";

class WatchedScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Write("scenes/build.json", R"(["scenes/watched.json"])");
    Write("scenes/watched.json", kScene);
    Write("templates/block.json", kTemplate);
    Write("materials/ice.json", R"({ "type": "PhysicsMaterial", "friction": 0.1 })");
    _harness = std::make_unique<testing::SceneHarness>(testing::HarnessOptions{.assetsRoot = _assets.Path()});
    ASSERT_TRUE(_harness->Load("scenes/watched.json"));
    _harness->Step(2);
    _watch = std::make_unique<SceneWatch>(_harness->GetRuntime(), "scenes/watched.json");
  }

  // Writes a file and moves its time on, so that a change within one clock tick is seen too.
  void Write(const std::string& path, const std::string& text) {
    const std::filesystem::path file = _assets.Path() / path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++_writes));
  }
  std::string Read(const std::string& path) {
    std::ifstream in(_assets.Path() / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Scene& Active() { return _harness->ActiveScene(); }
  // Marks the running scene: a new scene (a reload) has no mark. Addresses cannot tell, as a
  // new scene may be made where the old one was.
  void Mark() { Active().CreateObject("Mark"); }
  bool Marked() { return Active().Find("Mark") != nullptr; }
  Camera& MainCamera() { return *Camera::Main(Active()); }
  float Friction() {
    const BoxCollider* box = Active().FindObjectOfType<BoxCollider>();
    return box && box->material ? box->material->friction : -1.0f;
  }

  testing::TempFolder _assets;
  int _writes = 0;
  std::unique_ptr<testing::SceneHarness> _harness;
  std::unique_ptr<SceneWatch> _watch;
};

TEST_F(WatchedScene, WatchesTheSceneItsTemplatesAndItsDataAssets) {
  EXPECT_EQ(_watch->WatchedFiles(),
            (std::vector<std::string>{"scenes/watched.json", "materials/ice.json", "templates/block.json"}));
  // Nothing changed: nothing reloads, however often it looks.
  Mark();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(_watch->Check());
  EXPECT_TRUE(Marked());
}

// A file clock may tick in whole seconds (and some file systems keep no times a program can
// set): a save of equal size within one tick is still an edit.
TEST_F(WatchedScene, AnEditOfEqualSizeWithinOneClockTickReloads) {
  const std::filesystem::path file = _assets.Path() / "materials/ice.json";
  const std::filesystem::file_time_type before = std::filesystem::last_write_time(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << R"({ "type": "PhysicsMaterial", "friction": 0.7 })";
  std::filesystem::last_write_time(file, before);
  Mark();
  EXPECT_TRUE(_watch->Check());
  EXPECT_FALSE(Marked());
  EXPECT_FALSE(_watch->Check());
}

TEST_F(WatchedScene, AnEditReloadsTheSceneAndKeepsTheCamera) {
  // The player's view has moved since the load (a camera follow, say).
  MainCamera().GetTransform().SetPosition({3.0f, 7.0f, 15.0f});
  MainCamera().GetTransform().SetEulerAngles({-10.0f, 20.0f, 0.0f});
  const glm::quat rotation = MainCamera().GetTransform().Rotation();
  const struct {
    const char* file;
    std::string text;
    const char* what;
  } edits[] = {
      {"materials/ice.json", R"({ "type": "PhysicsMaterial", "friction": 0.4 })", "the config"},
      {"templates/block.json", std::string(kTemplate).replace(std::string(kTemplate).find("\"Block\""), 7, "\"Slab\""),
       "a template"},
      {"scenes/watched.json", std::string(kScene) .replace(std::string(kScene).find("\"Block\" }"), 7, "\"Brick\""),
       "the scene"},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.what);
    Mark();
    Write(edit.file, edit.text);
    EXPECT_TRUE(_watch->Check());
    EXPECT_FALSE(Marked());
    EXPECT_TRUE(_watch->LastError().empty()) << _watch->LastError();
    const glm::vec3 position = MainCamera().GetTransform().Position();
    EXPECT_NEAR(glm::distance(position, glm::vec3(3.0f, 7.0f, 15.0f)), 0.0f, 1e-4f);
    EXPECT_NEAR(std::abs(glm::dot(MainCamera().GetTransform().Rotation(), rotation)), 1.0f, 1e-5f);
    // The reloaded scene runs on.
    _harness->Step(2);
    EXPECT_TRUE(Active().IsRunning());
  }
  EXPECT_FLOAT_EQ(Friction(), 0.4f);
  EXPECT_NE(Active().Find("Brick"), nullptr);
}

TEST_F(WatchedScene, AHalfWrittenOrBrokenFileKeepsTheLastGoodSceneAndSaysWhy) {
  const std::string scene = Read("scenes/watched.json");
  const struct {
    const char* file;
    std::string text;
    const char* expected;  // in the error
  } broken[] = {
      {"scenes/watched.json", scene.substr(0, scene.size() / 2), "scenes/watched.json"},
      {"templates/block.json", R"({ "id": "root", "components": [ { "type": "BoxColider" } ] })", "BoxColider"},
      {"materials/ice.json", R"({ "type": "PhysicsMaterial", "friction": "slippery" })", "materials/ice.json"},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.file);
    Mark();
    const std::string good = Read(b.file);
    Write(b.file, b.text);
    EXPECT_FALSE(_watch->Check());
    EXPECT_TRUE(Marked());
    EXPECT_NE(_watch->LastError().find(b.expected), std::string::npos) << _watch->LastError();
    EXPECT_TRUE(_harness->Log().Contains("did not load; the last good scene stays"));
    // On screen too: a label over the scene that stays.
    ASSERT_NE(Active().Find("Scene Watch Error"), nullptr);
    _harness->Step(2);
    EXPECT_TRUE(Marked());
    EXPECT_FLOAT_EQ(Friction(), 0.1f);
    // Looking again without a change does not try again.
    EXPECT_FALSE(_watch->Check());
    // Saved whole again: it loads, and the error is gone with the old scene.
    Write(b.file, good);
    EXPECT_TRUE(_watch->Check());
    EXPECT_TRUE(_watch->LastError().empty());
    EXPECT_FALSE(Marked());
    EXPECT_EQ(Active().Find("Scene Watch Error"), nullptr);
    _harness->Log().Clear();
  }
}

}  // namespace
}  // namespace airlift
