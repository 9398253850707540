// The aim arrow drawn for real, offscreen, on both context kinds: absent before
// the press, a row of white dashes from the handle along a drag down and to the
// right while it is held (the handle flies the way of the drag), and gone again
// at the release.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/scripted_input.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/runtime/runtime.h"
#include "game/flow/game_controller.h"
#include "game/rope/draw_trajectory.h"
#include "game/rope/rope_handler.h"
#include "tests/support/offscreen_runtime.h"
#include "tests/support/pixel_box.h"

// The GL driver's own allocations are not ours to fix.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

bool IsWhite(glm::ivec3 c) { return c.r > 235 && c.g > 235 && c.b > 235; }

class AimRender : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    _dataDir = std::filesystem::temp_directory_path() /
               ("airlift-aim-render-" + std::to_string(getpid()) + (GetParam() ? "-es" : "-gl"));
    airlift::RuntimeOptions options = airlift::testing::OffscreenRuntimeOptions(GetParam(), _dataDir);
    options.input = &_script;
    _runtime = std::make_unique<airlift::Runtime>(options);
    if (!_runtime->GetWindow()) GTEST_SKIP() << "no offscreen context: " << _runtime->StartupError();
  }
  void TearDown() override {
    _runtime.reset();
    std::error_code ec;
    std::filesystem::remove_all(_dataDir, ec);
  }
  airlift::Engine& Engine() { return _runtime->GetEngine(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      _script.NextFrame();
      Engine().Frame(1.0 / 60.0);
    }
  }
  // White pixels below and to the right of `from`, where the arrow of a drag
  // that way lies.
  int WhiteBeside(glm::vec2 from) {
    airlift::testing::Pixels pixels;
    _runtime->GetRenderSystem()->ReadPixels(pixels.rgba, pixels.size);
    const glm::vec2 scale = glm::vec2(pixels.size) / glm::vec2(540.0f, 960.0f);
    const glm::ivec2 lo(glm::vec2(from.x + 10.0f, from.y - 220.0f) * scale);
    const glm::ivec2 hi(glm::vec2(from.x + 260.0f, from.y - 10.0f) * scale);
    return airlift::testing::FindPixels(pixels, IsWhite, lo, hi).count;
  }

  std::filesystem::path _dataDir;
  airlift::ScriptedInput _script;
  std::unique_ptr<airlift::Runtime> _runtime;
};

TEST_P(AimRender, TheArrowShowsWhileAimingAndGoesAtTheRelease) {
  ASSERT_TRUE(Engine().Scenes().LoadSceneNow("scenes/rope_heli_test.json"));
  Frames(40);
  airlift::Scene& scene = *Engine().ActiveScene();
  scene.FindObjectOfType<GameController>()->OnPlayButton();
  Frames(20);
  const airlift::Camera* camera = airlift::Camera::Main(scene);
  const glm::vec2 handle(
      camera->WorldToScreenPoint(scene.FindObjectOfType<RopeHandler>()->ReturnHandle()->GetTransform().Position()));
  const int before = WhiteBeside(handle);
  _script.Press(handle);
  Frames(1);
  for (int i = 1; i <= 8; ++i) {
    _script.MoveTo(handle + glm::vec2(30.0f, -20.0f) * static_cast<float>(i));
    Frames(1);
  }
  // 8 x 36 px of a 320 px longest drag: nine of the ten dashes.
  EXPECT_EQ(scene.FindObjectOfType<DrawTrajectory>()->LitParts(), 9);
  const int held = WhiteBeside(handle);
  // With AIRLIFT_ROPE_SCREENSHOTS set to a folder, the aiming frame is written
  // there.
  if (const char* dir = std::getenv("AIRLIFT_ROPE_SCREENSHOTS")) {
    std::string error;
    const auto file = std::filesystem::path(dir) / (std::string("aim-") + (GetParam() ? "gles" : "gl") + ".png");
    EXPECT_TRUE(_runtime->GetRenderSystem()->SaveScreenshot(file.string(), &error)) << error;
  }
  _script.Release();
  Frames(2);
  const int after = WhiteBeside(handle);
  printf(
      "white pixels beside the handle: before %d, aiming %d, after the "
      "release %d\n",
      before, held, after);
  EXPECT_GT(held, before + 400);
  EXPECT_LT(after, before + 100);
}

INSTANTIATE_TEST_SUITE_P(Contexts, AimRender, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "GLES" : "GL"; });

}  // namespace
