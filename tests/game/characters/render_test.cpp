// The characters drawn for real, on desktop GL 3.3 core and on GLES 3.0, at phone size
// (540 x 960 portrait): a bot in its hanging rig, the same bot as a ragdoll, the helicopter,
// and three bots dressed differently. Each frame is written next to the test's temporary
// files; with AIRLIFT_DOCS_PICTURES set to a folder the preview level's picture goes there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/body_mesh.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_system.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/runtime/runtime.h"
#include "game/characters/bot.h"
#include "tests/support/offscreen_runtime.h"
#include "tests/support/pixel_box.h"
#include "tests/support/temp_folder.h"

// Mesa's llvmpipe leaks a little per context from JIT code the leak checker cannot name.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace airlift {
namespace {

using testing::FindPixels;
using testing::PixelBox;
using testing::Pixels;

// Draws the characters offscreen and judges the picture by counting pixels of known colours and
// comparing the boxes around them. Stage builds camera, light and ground, Spawn places a template,
// and Frame advances the engine and returns the pixels that FindPixels searches with the colour
// tests. These ranges are loose enough for shading but keep apart colours that are compared in one
// picture: skin needs blue above 110, for example, and the hoodie's yellow needs it below 90.
bool IsSkin(glm::ivec3 c) { return c.r > 200 && c.g > 150 && c.g < 215 && c.b > 110 && c.b < 180 && c.r > c.b + 50; }
bool IsHeliRed(glm::ivec3 c) { return c.r > 150 && c.g < 90 && c.b < 100; }
bool IsDark(glm::ivec3 c) { return c.r < 70 && c.g < 70 && c.b < 90; }
bool IsStripeWhite(glm::ivec3 c) { return c.r > 215 && c.g > 215 && c.b > 205; }
bool IsHoodieYellow(glm::ivec3 c) { return c.r > 200 && c.g > 140 && c.g < 200 && c.b < 90; }
bool IsVestGreen(glm::ivec3 c) { return c.g > 120 && c.g > c.r + 50 && c.g > c.b + 20; }

// The parameter picks the context: false for desktop GL, true for GLES. Each test gets a fresh
// runtime.
class CharacterRenderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    RuntimeOptions options = airlift::testing::OffscreenRuntimeOptions(GetParam(), _data.Path());
    options.window.offscreen = true;
    options.window.highDpi = false;
    _runtime = std::make_unique<Runtime>(options);
    // A machine without this kind of context skips the test instead of failing it. Past this point
    // the tests can use the render system without checking for null.
    if (!_runtime->GetRenderSystem()) GTEST_SKIP() << "context not available here: " << _runtime->StartupError();
  }

  Scene& Stage(glm::vec3 cameraPosition, glm::vec3 cameraEuler, float fov) {
    Scene& scene = _runtime->GetEngine().Scenes().CreateScene("render");
    SceneObject& camera = scene.CreateObject("Main Camera");
    camera.tag = "MainCamera";
    camera.GetTransform().SetPosition(cameraPosition);
    camera.GetTransform().SetEulerAngles(cameraEuler);
    camera.AddComponent<Camera>().fieldOfView = fov;
    SceneObject& sun = scene.CreateObject("Sun");
    sun.GetTransform().SetEulerAngles({-50, -28, 0});
    sun.AddComponent<Light>();
    SceneObject& ground = scene.CreateObject("Ground");
    // A unit box of height 1 centred at -0.5 has its top at y = 0, the height at which standing
    // bots are spawned.
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.GetTransform().SetLocalScale({30, 1, 14});
    ground.AddComponent<BoxCollider>();
    ground.AddComponent<MeshRenderer>().color = Color{0.6f, 0.82f, 0.61f, 1.0f};
    return scene;
  }

  // Sets the position and the yaw; pitch and roll become 0.
  SceneObject& Spawn(Scene& scene, const std::string& path, glm::vec3 position, float yaw = 0.0f) {
    LoadResult result;
    auto objectTemplate = _runtime->Assets().LoadTemplate(path, result);
    EXPECT_TRUE(result.Ok()) << result.Text();
    SceneObject& object = Instantiate(*objectTemplate, scene);
    object.GetTransform().SetPosition(position);
    object.GetTransform().SetEulerAngles({0, yaw, 0});
    return object;
  }

  // Runs the given number of engine frames before reading the picture, so a test that needs time
  // to pass asks for more than the default 3. The suffix keeps the two contexts from overwriting
  // each other's files.
  Pixels Frame(const std::string& name, int frames = 3) {
    for (int i = 0; i < frames; ++i) _runtime->GetEngine().Frame();
    Pixels pixels;
    _runtime->GetRenderSystem()->ReadPixels(pixels.rgba, pixels.size);
    const std::string file = name + (GetParam() ? "_gles" : "_gl") + ".png";
    std::string error;
    EXPECT_TRUE(_runtime->GetRenderSystem()->SaveScreenshot((_data.Path() / file).string(), &error)) << error;
    // An optional second copy for looking at by hand. Its result is not checked, so a bad folder
    // does not fail the test.
    if (const char* keep = std::getenv("AIRLIFT_RENDER_OUT")) {
      _runtime->GetRenderSystem()->SaveScreenshot((std::filesystem::path(keep) / file).string(), &error);
    }
    return pixels;
  }

  // Declared before the runtime, so it is destroyed after it and the folder object outlives the
  // runtime that was given its path.
  testing::TempFolder _data;
  std::unique_ptr<Runtime> _runtime;
};

TEST_P(CharacterRenderTest, ABotInItsRigWavesWithItsHandsAboveItsHead) {
  Scene& scene = Stage({0, 1.3f, 4.2f}, {-4, 0, 0}, 40);
  Spawn(scene, "templates/bot.json", {0, 0, 0});
  const Pixels pixels = Frame("bot_rig");
  ASSERT_GT(pixels.size.x, 0);
  const PixelBox skin = FindPixels(pixels, IsSkin);
  const PixelBox shirt = FindPixels(pixels, testing::IsRed);
  ASSERT_GT(skin.count, 500);
  ASSERT_GT(shirt.count, 500);
  // Head and raised hands are above the shirt; the figure is taller than wide.
  EXPECT_GT(skin.max.y, shirt.max.y + 60);
  // Pixel y grows upwards here, so this region runs from 30 pixels above the shirt to the top of
  // the picture. It can hold the head as well as the hands, which is why the width is checked too:
  // only arms spread beyond the shirt make it that wide.
  const PixelBox hands = FindPixels(pixels, IsSkin, {0, static_cast<int>(shirt.max.y) + 30}, pixels.size);
  EXPECT_GT(hands.count, 50);
  EXPECT_GT(hands.max.x - hands.min.x, shirt.max.x - shirt.min.x);
}

TEST_P(CharacterRenderTest, TheSameBotAsARagdollLiesOnTheGround) {
  Scene& scene = Stage({0, 2.4f, 6.5f}, {-18, 0, 0}, 40);
  // Spawned 0.6 above the ground, which leaves the ragdoll room to drop.
  SceneObject& object = Spawn(scene, "templates/bot.json", {0, 0.6f, 0});
  _runtime->GetEngine().Frame();
  Bot* bot = object.GetComponent<Bot>();
  ASSERT_NE(bot, nullptr);
  // Wiring without a bootstrap: the two initialisation steps by hand.
  bot->OnInit();
  bot->OnStart();
  // The change from rig to ragdoll, made call by call, since this scene has no bootstrap and no
  // finish signal to set it off.
  bot->SyncRagdolls();
  bot->EnableRigidbody(true);
  bot->DisableKinematicBones();
  bot->DisableOldRagdoll();
  bot->EnableRagdoll();
  // 150 frames instead of 3 give the body time to fall before the picture is read.
  const Pixels pixels = Frame("bot_ragdoll", 150);
  const PixelBox skin = FindPixels(pixels, IsSkin);
  const PixelBox shirt = FindPixels(pixels, testing::IsRed);
  ASSERT_GT(skin.count, 300);
  ASSERT_GT(shirt.count, 200);
  // Fallen: no hand waves above the head any more, and the figure is lower than it stood.
  const PixelBox high = FindPixels(pixels, IsSkin, {0, static_cast<int>(shirt.max.y) + 30}, pixels.size);
  // The same region must hold more than 50 skin pixels while the bot waves in its rig; here fewer
  // than 20 may remain.
  EXPECT_LT(high.count, 20);
}

TEST_P(CharacterRenderTest, TheHelicopterHasACabinATailAndRotors) {
  Scene& scene = Stage({0.6f, 2.6f, 13.0f}, {-6, 0, 0}, 40);
  Spawn(scene, "templates/helicopter.json", {0, 2.5f, 0}, 15.0f);
  const Pixels pixels = Frame("helicopter");
  const PixelBox red = FindPixels(pixels, IsHeliRed);
  const PixelBox dark = FindPixels(pixels, IsDark);
  ASSERT_GT(red.count, 2000);
  ASSERT_GT(dark.count, 500);
  // Longer than tall (the tail), with the main rotor above the cabin and wider than it.
  EXPECT_GT(red.max.x - red.min.x, 1.4f * (red.max.y - red.min.y));
  EXPECT_GT(dark.max.y, red.max.y);
  EXPECT_GT(dark.max.x - dark.min.x, red.max.x - red.min.x);
}

TEST_P(CharacterRenderTest, ThreeBotsDressedDifferentlyShowTheirShirts) {
  Scene& scene = Stage({0, 1.5f, 9.5f}, {-4, 0, 0}, 40);
  const char* shirts[] = {"meshes/clothes/shirt_striped.json", "meshes/clothes/shirt_hoodie.json",
                          "meshes/clothes/shirt_vest.json"};
  const char* pants[] = {"meshes/clothes/pants_jeans.json", "meshes/clothes/pants_shorts.json",
                         "meshes/clothes/pants_overalls.json"};
  for (int i = 0; i < 3; ++i) {
    // The bots stand at x = -1.25, 0 and 1.25 with yaws of 10, 0 and -10 degrees, one for each
    // third of the picture.
    SceneObject& bot = Spawn(scene, "templates/bot.json", {-1.25f + 1.25f * i, 0, 0}, 10.0f - 10.0f * i);
    LoadResult result;
    // The meshes are replaced before the first frame is drawn, so the picture shows only the new
    // clothes.
    bot.FindChild("Shirt")->GetComponent<SkinnedMeshRenderer>()->sharedMesh =
        _runtime->Assets().LoadAsset<BodyMesh>(shirts[i], result);
    bot.FindChild("Pants")->GetComponent<SkinnedMeshRenderer>()->sharedMesh =
        _runtime->Assets().LoadAsset<BodyMesh>(pants[i], result);
    ASSERT_TRUE(result.Ok()) << result.Text();
  }
  const Pixels pixels = Frame("three_bots");
  const int third = pixels.size.x / 3;
  // Counts matching pixels in one third of the picture, over its full height. At a width of 540,
  // column 1 covers x from 180 to 360.
  const auto In = [&](int column, bool (*match)(glm::ivec3)) {
    return FindPixels(pixels, match, {column * third, 0}, {(column + 1) * third, pixels.size.y}).count;
  };
  EXPECT_GT(In(0, IsStripeWhite), 200);
  EXPECT_GT(In(1, IsHoodieYellow), 200);
  EXPECT_GT(In(2, IsVestGreen), 200);
  // The outer columns must be nearly free of the hoodie's yellow, which shows that each bot wears
  // its own shirt and that the middle one does not spill into its neighbours' columns.
  EXPECT_LT(In(0, IsHoodieYellow), 20);
  EXPECT_LT(In(2, IsHoodieYellow), 20);
}

// The scene file brings its own camera and light, so Stage is not used.
TEST_P(CharacterRenderTest, ThePreviewLevelLoadsAndDraws) {
  ASSERT_TRUE(_runtime->StartScene("scenes/rescue_preview.json"));
  const Pixels pixels = Frame("rescue_preview", 30);
  EXPECT_GT(FindPixels(pixels, IsHeliRed).count, 500);
  EXPECT_GT(FindPixels(pixels, IsSkin).count, 300);
  // Written only in the desktop GL run, as both contexts would save to the same file name.
  if (const char* docs = std::getenv("AIRLIFT_DOCS_PICTURES"); docs && !GetParam()) {
    std::string error;
    EXPECT_TRUE(_runtime->GetRenderSystem()->SaveScreenshot(
        (std::filesystem::path(docs) / "rescue_preview.png").string(), &error))
        << error;
  }
}

}  // namespace

// Runs each test once per context, with a readable name in place of the parameter's index.
INSTANTIATE_TEST_SUITE_P(Contexts, CharacterRenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Gles30" : "Gl33"; });

}  // namespace airlift
