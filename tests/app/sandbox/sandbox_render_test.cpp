// The sandbox drawn for real, offscreen, through the runtime's window and render system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include <unistd.h>
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/runtime/runtime.h"

extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace airlift {
namespace {

class SandboxRenderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    _dataDir = std::filesystem::temp_directory_path() / ("airlift-sandbox-render-" + std::to_string(getpid()));
    RuntimeOptions options;
    options.headless = false;
    options.dataDir = _dataDir;
    options.window.gles = GetParam();
    options.window.vsync = false;
    _runtime = std::make_unique<Runtime>(options);
    if (!_runtime->GetWindow()) GTEST_SKIP() << "no offscreen context: " << _runtime->StartupError();
  }
  void TearDown() override {
    _runtime.reset();
    std::error_code ec;
    std::filesystem::remove_all(_dataDir, ec);
  }
  std::filesystem::path _dataDir;
  std::unique_ptr<Runtime> _runtime;
};

TEST_P(SandboxRenderTest, TheLitSandboxFitsInFiftyDrawCallsWithTheHandleWhereTheCameraSaysItIs) {
  ASSERT_TRUE(_runtime->StartScene("assets/scenes/sandbox.json"));
  Engine& engine = _runtime->GetEngine();
  for (int i = 0; i < 30; ++i) engine.Frame(1.0 / 60.0);
  RenderSystem& render = *_runtime->GetRenderSystem();
  EXPECT_GT(render.DrawCalls(), 0);
  EXPECT_LE(render.DrawCalls(), 50);

  const Scene& scene = *engine.ActiveScene();
  const Camera* camera = Camera::Main(scene);
  ASSERT_NE(camera, nullptr);
  const glm::vec3 at = camera->WorldToScreenPoint(scene.Find("Handle")->GetTransform().Position());
  std::vector<uint8_t> rgba;
  glm::ivec2 size;
  render.ReadPixels(rgba, size);
  ASSERT_EQ(size, _runtime->GetWindow()->DrawableSize());
  const uint8_t* c = &rgba[(static_cast<size_t>(at.y) * static_cast<size_t>(size.x) + static_cast<size_t>(at.x)) * 4];
  // The handle is the scene's one red thing.
  EXPECT_GT(c[0], 150);
  EXPECT_LT(c[1], 90);
  EXPECT_LT(c[2], 100);
}

INSTANTIATE_TEST_SUITE_P(Contexts, SandboxRenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Es30" : "Desktop33Core";
                         });

}  // namespace
}  // namespace airlift
