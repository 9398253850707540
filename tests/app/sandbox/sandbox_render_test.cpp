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
#include "engine/ui/rect_transform.h"
#include "tests/support/offscreen_runtime.h"
#include "tests/support/pixel_box.h"

// LeakSanitizer calls this function by name at startup to get its default options, so leak reports
// are off for the whole test program.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace airlift {
namespace {

// Each test runs once per parameter value, which selects the kind of graphics context: true for ES
// 3.0, false for desktop 3.3 core.
class SandboxRenderTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    _dataDir = std::filesystem::temp_directory_path() / ("airlift-sandbox-render-" + std::to_string(getpid()));
    RuntimeOptions options = airlift::testing::OffscreenRuntimeOptions(GetParam(), _dataDir);
    _runtime = std::make_unique<Runtime>(options);
    // Without a window there is nothing to draw on; skipping in SetUp means the test body does not
    // run.
    if (!_runtime->GetWindow()) GTEST_SKIP() << "no offscreen context: " << _runtime->StartupError();
  }
  void TearDown() override {
    // The runtime goes first, so that it no longer exists when its data folder is removed.
    _runtime.reset();
    std::error_code ec;
    // The overload with an error code does not throw for a failed removal, so cleaning up cannot
    // fail the test that way.
    std::filesystem::remove_all(_dataDir, ec);
  }
  std::filesystem::path _dataDir;
  std::unique_ptr<Runtime> _runtime;
};

TEST_P(SandboxRenderTest, TheLitSandboxFitsInFiftyDrawCallsWithTheHandleWhereTheCameraSaysItIs) {
  ASSERT_TRUE(_runtime->StartScene("assets/scenes/sandbox.json"));
  Engine& engine = _runtime->GetEngine();
  // Half a second of fixed steps, so the draw calls and the handle are measured in a running
  // scene.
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
  // Four bytes per pixel, row after row: in an image 540 wide, pixel (10, 2) starts at byte (2 *
  // 540 + 10) * 4 = 4360. The screen point is used as it is, so both must count rows from the same
  // edge.
  const uint8_t* c = &rgba[(static_cast<size_t>(at.y) * static_cast<size_t>(size.x) + static_cast<size_t>(at.x)) * 4];
  // The handle is the scene's one red thing.
  EXPECT_GT(c[0], 150);
  EXPECT_LT(c[1], 90);
  EXPECT_LT(c[2], 100);
}

// The Reset button is drawn on the rectangle its RectTransform gives, at two window sizes: the
// bounding box of its white pixels matches the computed screen rectangle within 2 px.
TEST_P(SandboxRenderTest, TheButtonIsDrawnWhereItsRectTransformSaysAtTwoWindowSizes) {
  ASSERT_TRUE(_runtime->StartScene("assets/scenes/sandbox.json"));
  Engine& engine = _runtime->GetEngine();
  RenderSystem& render = *_runtime->GetRenderSystem();
  for (const glm::ivec2& windowSize : {glm::ivec2(540, 960), glm::ivec2(720, 1280)}) {
    _runtime->GetWindow()->SetSize(windowSize);
    // The frames run after the resize, so that layout and image both belong to the new size before
    // they are compared.
    for (int i = 0; i < 3; ++i) engine.Frame(1.0 / 60.0);
    const auto* rect = engine.ActiveScene()->Find("Canvas/Reset Button")->GetComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    const UiRect expected = rect->ScreenRect();

    testing::Pixels pixels;
    render.ReadPixels(pixels.rgba, pixels.size);
    const glm::ivec2 size = pixels.size;
    ASSERT_EQ(size, _runtime->GetWindow()->DrawableSize());
    ASSERT_EQ(size, windowSize) << "the offscreen window has no high-DPI scale";
    // Search a margin around the expected rectangle for the button's white fill.
    const testing::PixelBox white = testing::FindPixels(
        pixels, [](glm::ivec3 c) { return c.r > 245 && c.g > 245 && c.b > 245; },
        glm::ivec2(expected.min) - 20, glm::ivec2(expected.max) + 20);
    // Must come before the edge checks, because a box around no pixels has no edges to compare.
    ASSERT_GT(white.count, 0) << "no button pixels at " << size.x << "x" << size.y;
    EXPECT_NEAR(white.min.x, expected.min.x, 2.0) << size.x << "x" << size.y;
    EXPECT_NEAR(white.min.y, expected.min.y, 2.0) << size.x << "x" << size.y;
    EXPECT_NEAR(white.max.x, expected.max.x, 2.0) << size.x << "x" << size.y;
    EXPECT_NEAR(white.max.y, expected.max.y, 2.0) << size.x << "x" << size.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Contexts, SandboxRenderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // These names replace the bare parameter index at the end of each
                           // test's name.
                           return info.param ? "Es30" : "Desktop33Core";
                         });

}  // namespace
}  // namespace airlift
