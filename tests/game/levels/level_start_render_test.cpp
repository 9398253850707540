// Levels 1, 10, 20, 30 and 40 drawn for real at their start panel, offscreen, on both context
// kinds: every bot and the helicopter is drawn and the start panel covers none of it, which
// the pixels show and a projection alone does not (a figure behind a crate draws no pixel, one
// under a button loses the pixels that the panel draws over it). With
// AIRLIFT_LEVEL_SCREENSHOTS set to a folder, each start is also written there as
// level_NN-gl.png or level_NN-es.png at 540x960.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/light.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/runtime/runtime.h"
#include "tests/game/levels/level_figures.h"
#include "tests/support/build_list.h"
#include "tests/support/offscreen_runtime.h"
#include "tests/support/pixel_box.h"

// The GL driver's own allocations are not ours to fix.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace {

// Of the pixels of a figure's screen box, the share it must cover: a whole bot fills over
// two fifths of the box around its bones, the helicopter with its thin blades under a third.
constexpr float kLeastVisibleShare = 0.2f;
// Of those, the share the start panel may leave uncovered: a bot's hand under a button fails.
constexpr float kLeastUncovered = 0.98f;

class LevelStartRender : public ::testing::TestWithParam<std::tuple<bool, int>> {
 protected:
  bool Gles() const { return std::get<0>(GetParam()); }
  int Level() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    _dataDir = std::filesystem::temp_directory_path() /
               ("airlift-level-start-" + std::to_string(getpid()) + (Gles() ? "-es" : "-gl"));
    _runtime = std::make_unique<airlift::Runtime>(airlift::testing::OffscreenRuntimeOptions(Gles(), _dataDir));
    if (!_runtime->GetWindow()) GTEST_SKIP() << "no offscreen context: " << _runtime->StartupError();
  }
  void TearDown() override {
    _runtime.reset();
    std::error_code ec;
    std::filesystem::remove_all(_dataDir, ec);
  }

  airlift::Scene& Scene() { return *_runtime->GetEngine().ActiveScene(); }
  airlift::testing::Pixels Read() {
    airlift::testing::Pixels pixels;
    _runtime->GetRenderSystem()->ReadPixels(pixels.rgba, pixels.size);
    return pixels;
  }
  // Draws the scene again as it stands: no time passes, nothing moves.
  airlift::testing::Pixels Redraw() {
    _runtime->GetEngine().Frame(0.0);
    return Read();
  }

  std::filesystem::path _dataDir;
  std::unique_ptr<airlift::Runtime> _runtime;
};

void SetDrawn(airlift::SceneObject& figure, bool drawn) {
  for (airlift::MeshRenderer* mesh : figure.GetComponentsInChildren<airlift::MeshRenderer>()) mesh->SetEnabled(drawn);
  for (airlift::SkinnedMeshRenderer* skin : figure.GetComponentsInChildren<airlift::SkinnedMeshRenderer>()) {
    skin->SetEnabled(drawn);
  }
}

TEST_P(LevelStartRender, EveryBotAndTheHelicopterCanBeSeenAtTheStartPanel) {
  char name[16];
  std::snprintf(name, sizeof name, "level_%02d", Level());
  ASSERT_TRUE(_runtime->StartScene(airlift::testing::BuildIndexOf(name)));
  // A second of the start panel in frames of a tenth (drawing each sixtieth would be slow).
  for (int i = 0; i < 10; ++i) _runtime->GetEngine().Frame(0.1);
  ASSERT_EQ(Read().size, glm::ivec2(540, 960));

  if (const char* dir = std::getenv("AIRLIFT_LEVEL_SCREENSHOTS")) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = std::filesystem::path(dir) / (std::string(name) + (Gles() ? "-es" : "-gl") + ".png");
    std::string error;
    EXPECT_TRUE(_runtime->GetRenderSystem()->SaveScreenshot(file.string(), &error)) << error;
  }

  // Without shadows, taking a figure out changes its own pixels only: those it shows over the
  // set, or, with the canvases off too, all it draws over the set.
  for (airlift::Light* light : Scene().FindObjectsOfType<airlift::Light>()) light->shadowStrength = 0.0f;
  const airlift::Camera* camera = airlift::Camera::Main(Scene());
  ASSERT_NE(camera, nullptr);
  const std::vector<airlift::SceneObject*> figures = level_test::Figures(Scene());
  ASSERT_GE(figures.size(), 2u) << "a bot and the helicopter";
  const std::vector<airlift::Canvas*> canvases = Scene().FindObjectsOfType<airlift::Canvas>();
  ASSERT_FALSE(canvases.empty());
  auto seen = [&](airlift::SceneObject& figure, const airlift::UiRect& box) {
    const airlift::testing::Pixels with = Redraw();
    SetDrawn(figure, false);
    const airlift::testing::Pixels without = Redraw();
    SetDrawn(figure, true);
    const glm::ivec2 from = glm::clamp(glm::ivec2(box.min), glm::ivec2(0), with.size);
    const glm::ivec2 to = glm::clamp(glm::ivec2(box.max) + 1, glm::ivec2(0), with.size);
    int changed = 0;
    for (int y = from.y; y < to.y; ++y) {
      for (int x = from.x; x < to.x; ++x) {
        const glm::ivec3 d = glm::abs(with.At(x, y) - without.At(x, y));
        if (d.r + d.g + d.b > 24) ++changed;
      }
    }
    return changed;
  };
  for (airlift::SceneObject* figure : figures) {
    const airlift::UiRect box = level_test::ScreenBox(*camera, *figure);
    const int shown = seen(*figure, box);
    for (airlift::Canvas* canvas : canvases) canvas->SetEnabled(false);
    const int whole = seen(*figure, box);
    for (airlift::Canvas* canvas : canvases) canvas->SetEnabled(true);
    const float area = box.Width() * box.Height();
    EXPECT_GE(static_cast<float>(whole), kLeastVisibleShare * area)
        << figure->name << ": " << whole << " pixels of it drawn in its box of " << area;
    EXPECT_GE(static_cast<float>(shown), kLeastUncovered * static_cast<float>(whole))
        << figure->name << ": the panel covers " << whole - shown << " of its " << whole << " pixels";
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, LevelStartRender,
                         ::testing::Combine(::testing::Values(false, true), ::testing::Values(1, 10, 20, 30, 40)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
                           return std::string(std::get<0>(info.param) ? "Es30" : "Desktop33Core") + "_Level" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
