// The level canvas drawn for real, offscreen, on both context kinds: the start panel with three
// unlocked levels, the gameplay panel, the win panel with two stars and the lose panel. With
// AIRLIFT_FLOW_SCREENSHOTS set to a folder, each screen is also written there as a PNG at
// 540x960 and 1080x1920 (and the start panel in a landscape window).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/input/scripted_input.h"
#include "engine/render/render_system.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"
#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"
#include "game/flow/game_controller.h"
#include "game/flow/view.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/offscreen_runtime.h"
#include "tests/support/pixel_box.h"

// The GL driver's own allocations are not ours to fix.
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }

namespace flow_test {
namespace {

// Inside a wide button, left of its label.
constexpr glm::vec2 kBesideLabel{0.08f, 0.5f};

bool IsGold(glm::ivec3 c) { return c.r > 200 && c.g > 150 && c.b < 120; }
bool IsEmptyStar(glm::ivec3 c) { return c.r > 170 && c.g > 160 && c.b > 140 && c.r - c.b < 50; }
bool IsOrange(glm::ivec3 c) { return c.r > 220 && c.g > 120 && c.g < 190 && c.b < 80; }
bool IsGreen(glm::ivec3 c) { return c.g > 160 && c.g > c.r + 60 && c.g > c.b + 40; }
bool IsRed(glm::ivec3 c) { return c.r > 200 && c.g < 110 && c.b < 100; }
bool IsNavy(glm::ivec3 c) { return c.r < 70 && c.g < 90 && c.b < 110 && c.b > c.r; }

class LevelCanvasRender : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    _dataDir = std::filesystem::temp_directory_path() /
               ("airlift-flow-render-" + std::to_string(getpid()) + (GetParam() ? "-es" : "-gl"));
    airlift::RuntimeOptions options = airlift::testing::OffscreenRuntimeOptions(GetParam(), _dataDir);
    options.input = &_script;
    _runtime = std::make_unique<airlift::Runtime>(options);
    if (!_runtime->GetWindow()) GTEST_SKIP() << "no offscreen context: " << _runtime->StartupError();
    UseLevels(Engine(), 3);
    if (const char* dir = std::getenv("AIRLIFT_FLOW_SCREENSHOTS")) _shots = dir;
  }
  void TearDown() override {
    _runtime.reset();
    std::error_code ec;
    std::filesystem::remove_all(_dataDir, ec);
  }

  airlift::Engine& Engine() { return _runtime->GetEngine(); }
  airlift::Scene& Scene() { return *Engine().ActiveScene(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine().Frame(1.0 / 60.0);
  }
  // Game time in frames of a fifth of a second (drawing every sixtieth would be slow), then a
  // few ordinary frames.
  void Wait(double seconds) {
    for (double t = 0.0; t < seconds; t += 0.2) Engine().Frame(0.2);
    Frames(3);
  }
  View& Screens() { return *Scene().FindObjectOfType<View>(); }
  GameController& Controller() { return *Scene().FindObjectOfType<GameController>(); }

  // Level `level` with `bots` stand-in bots, a second after it started.
  void Enter(int level, int bots) {
    ASSERT_TRUE(_runtime->StartScene(level));
    for (int i = 0; i < bots; ++i) Scene().CreateObject("Bot " + std::to_string(i)).AddComponent<Bot>();
    Frames(60);
  }
  void FireFinish(bool won) {
    for (const airlift::Ref<airlift::Object>& entry : Template::Scripts::DI::MonoDI::Instance->InjectionList()) {
      if (auto* bus = dynamic_cast<Template::Scripts::Signal::SignalBus*>(entry.Get())) {
        bus->Fire(Signals::OnFinishGame{{}, won, 0});
      }
    }
  }

  airlift::testing::Pixels Read() {
    airlift::testing::Pixels pixels;
    _runtime->GetRenderSystem()->ReadPixels(pixels.rgba, pixels.size);
    return pixels;
  }
  // The colour at a point of a UI element (a path below the canvas) given as a fraction of its
  // rectangle, the centre by default, as drawn now.
  glm::ivec3 ColourAt(const airlift::testing::Pixels& pixels, const std::string& path,
                      glm::vec2 fraction = glm::vec2(0.5f)) {
    airlift::SceneObject* object = Scene().Find("Bootstrap/Canvas/" + path);
    EXPECT_NE(object, nullptr) << path;
    if (!object) return {};
    const airlift::UiRect rect = object->GetComponent<airlift::RectTransform>()->ScreenRect();
    const glm::vec2 c = rect.min + rect.Size() * fraction;
    return pixels.At(static_cast<int>(c.x), static_cast<int>(c.y));
  }
  // Writes the current screen at the phone sizes (and landscape), then goes back to 540x960.
  void Shoot(const std::string& name, bool landscape = false) {
    if (_shots.empty() || GetParam()) return;
    std::filesystem::create_directories(_shots);
    std::vector<std::pair<glm::ivec2, std::string>> sizes{{{540, 960}, ""}, {{1080, 1920}, "-1080x1920"}};
    if (landscape) sizes.push_back({{960, 540}, "-landscape"});
    for (const auto& [size, suffix] : sizes) {
      _runtime->GetWindow()->SetSize(size);
      Frames(2);
      std::string error;
      EXPECT_TRUE(_runtime->GetRenderSystem()->SaveScreenshot((_shots / (name + suffix + ".png")).string(), &error))
          << error;
    }
    _runtime->GetWindow()->SetSize({540, 960});
    Frames(2);
  }

  airlift::ScriptedInput _script;
  std::filesystem::path _dataDir;
  std::filesystem::path _shots;
  std::unique_ptr<airlift::Runtime> _runtime;
};

TEST_P(LevelCanvasRender, StartPanelWithThreeUnlockedLevelsShowsTheirStarsInTheStrip) {
  airlift::Preferences& prefs = _runtime->Prefs();
  for (int level = 1; level <= 3; ++level) prefs.SetInt(GameController::LevelIsUnlockedKey(level), 1);
  prefs.SetInt(GameController::LevelStarsKey(1), 3);
  prefs.SetInt(GameController::LevelStarsKey(2), 1);
  prefs.SetInt("Money", 1250);
  Enter(2, 0);
  Screens().ToggleLevelStrip();
  Frames(3);
  ASSERT_EQ(Screens().MainPanelButtons().size(), 3u);

  const airlift::testing::Pixels pixels = Read();
  EXPECT_PRED1(IsOrange, ColourAt(pixels, "StartPanel/Play/Face", kBesideLabel));
  // Level 2's card is centred: one star earned, two not.
  airlift::SceneObject* centre = Screens().MainPanelButtons()[1].Get();
  ASSERT_NE(centre, nullptr);
  const glm::vec2 mid = centre->GetComponent<airlift::RectTransform>()->ScreenRect().Center();
  EXPECT_NEAR(mid.x, 270.0f, 3.0f) << "the current level's card sits in the middle";
  auto starColour = [&](int i) {
    const glm::vec2 c = centre->FindChild("Stars/Star" + std::to_string(i))->GetComponent<airlift::RectTransform>()
                            ->ScreenRect()
                            .Center();
    return pixels.At(static_cast<int>(c.x), static_cast<int>(c.y));
  };
  EXPECT_PRED1(IsGold, starColour(1));
  EXPECT_PRED1(IsEmptyStar, starColour(2));
  EXPECT_PRED1(IsEmptyStar, starColour(3));
  Shoot("start", true);
}

TEST_P(LevelCanvasRender, GameplayPanelShowsTheRestartButtonAndNoStartPanel) {
  Enter(1, 0);
  Screens().playButton->Click();
  Frames(40);
  const airlift::testing::Pixels pixels = Read();
  EXPECT_PRED1(IsNavy, ColourAt(pixels, "GameplayPanel/Restart/Hole"));
  EXPECT_FALSE(IsOrange(ColourAt(pixels, "StartPanel/Play/Face", kBesideLabel))) << "the Play button is gone";
  Shoot("gameplay");
}

TEST_P(LevelCanvasRender, WinPanelWithTwoStarsShowsTwoGoldStarsTheEarningsAndContinue) {
  Enter(1, 3);
  Screens().playButton->Click();
  Frames(20);
  Controller().AddBotToList(*Scene().Find("Bot 0")->GetComponent<Bot>());
  Controller().AddBotToList(*Scene().Find("Bot 1")->GetComponent<Bot>());
  ASSERT_EQ(Controller().ReturnNumberOfStars(), 2);
  FireFinish(true);
  Wait(6.0);
  Frames(90);  // the counter counts a frame at a time
  const airlift::testing::Pixels pixels = Read();
  EXPECT_PRED1(IsGold, ColourAt(pixels, "WinPanel/Card/StarRow/Stars/Star1"));
  EXPECT_PRED1(IsGold, ColourAt(pixels, "WinPanel/Card/StarRow/Stars/Star2"));
  EXPECT_PRED1(IsEmptyStar, ColourAt(pixels, "WinPanel/Card/StarRow/Stars/Star3"));
  EXPECT_PRED1(IsGreen, ColourAt(pixels, "WinPanel/Card/Continue/Face", kBesideLabel));
  EXPECT_EQ(Screens()._winMoneyEarned->text, "$50");
  Shoot("win");
}

TEST_P(LevelCanvasRender, LosePanelShowsTheRedRibbonAndTryAgain) {
  Enter(1, 2);
  Screens().playButton->Click();
  Frames(20);
  FireFinish(false);
  Wait(6.0 + 1.0);
  const airlift::testing::Pixels pixels = Read();
  EXPECT_PRED1(IsRed, ColourAt(pixels, "LosePanel/Card/Ribbon"));
  EXPECT_PRED1(IsOrange, ColourAt(pixels, "LosePanel/Card/TryAgain/Face", kBesideLabel));
  EXPECT_FALSE(Scene().Find("Bootstrap/Canvas/WinPanel")->ActiveSelf());
  Shoot("lose");
}

INSTANTIATE_TEST_SUITE_P(Contexts, LevelCanvasRender, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Es30" : "Desktop33Core";
                         });

}  // namespace
}  // namespace flow_test
