// The settings panel drawn for real, offscreen: the switch shows the colour of the choice.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/instantiate.h"
#include "engine/assets/load_result.h"
#include "engine/assets/object_template.h"
#include "engine/input/scripted_input.h"
#include "engine/render/render_system.h"
#include "engine/runtime/runtime.h"
#include "framework/settings/settings_handler.h"

// The GL driver's own allocations are not ours to fix.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace Template::Scripts::Utils::SettingsTemplate {
namespace {

class SettingsPanelRender : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    _dataDir = std::filesystem::temp_directory_path() / ("airlift-settings-render-" + std::to_string(getpid()));
    airlift::RuntimeOptions options;
    options.headless = false;
    options.dataDir = _dataDir;
    options.window.vsync = false;
    options.input = &_script;  // windowed runs would read SDL's events otherwise
    _runtime = std::make_unique<airlift::Runtime>(options);
    if (!_runtime->GetWindow()) GTEST_SKIP() << "no offscreen context: " << _runtime->StartupError();
  }
  void TearDown() override {
    _runtime.reset();
    std::error_code ec;
    std::filesystem::remove_all(_dataDir, ec);
  }

  // The panel open, after a few frames; returns the pixel colour at a point given as a
  // fraction of the window.
  std::vector<uint8_t> Colour(glm::vec2 fraction) {
    std::vector<uint8_t> rgba;
    glm::ivec2 size;
    _runtime->GetRenderSystem()->ReadPixels(rgba, size);
    const auto x = static_cast<size_t>(fraction.x * static_cast<float>(size.x));
    const auto y = static_cast<size_t>(fraction.y * static_cast<float>(size.y));
    const uint8_t* c = &rgba[(y * static_cast<size_t>(size.x) + x) * 4];
    return {c[0], c[1], c[2]};
  }
  SettingsHandler& OpenPanel() {
    airlift::Scene& scene = _runtime->GetEngine().Scenes().CreateScene("settings");
    airlift::LoadResult result;
    auto panel = _runtime->Assets().LoadTemplate("templates/settings_panel.json", result);
    EXPECT_TRUE(result.Ok()) << result.Text();
    SettingsHandler& handler = *airlift::Instantiate(*panel, scene).GetComponent<SettingsHandler>();
    handler.OpenView();
    for (int i = 0; i < 3; ++i) _runtime->GetEngine().Frame(1.0 / 60.0);
    return handler;
  }

  airlift::ScriptedInput _script;
  std::filesystem::path _dataDir;
  std::unique_ptr<airlift::Runtime> _runtime;
};

// The switch's centre: (380, 530) of a 540x960 screen.
constexpr glm::vec2 kSwitch{380.0f / 540.0f, 530.0f / 960.0f};

TEST_F(SettingsPanelRender, TheSwitchIsGreenWhileOnAndGreyWhileOff) {
  OpenPanel();
  const std::vector<uint8_t> on = Colour(kSwitch);
  EXPECT_GT(on[1], on[0] + 60) << "green";
  _runtime->Prefs().SetInt(SettingsHandler::HapticId, 0);
  _script.Press({100, 600});
  _script.Release({100, 600});
  for (int i = 0; i < 3; ++i) _runtime->GetEngine().Frame(1.0 / 60.0);
  const std::vector<uint8_t> off = Colour(kSwitch);
  EXPECT_LT(std::abs(int{off[0]} - int{off[2]}), 30) << "grey";
  EXPECT_LT(std::abs(int{off[1]} - int{off[0]}), 30) << "grey";
}

}  // namespace
}  // namespace Template::Scripts::Utils::SettingsTemplate
