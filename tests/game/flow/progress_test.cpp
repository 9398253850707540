// Progress outlives the program: money, unlocked levels and best stars are in the preference
// store for the next run, and a run killed during the end of a level loses nothing it had
// stored.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/platform/preferences.h"
#include "engine/runtime/runtime.h"
#include "engine/ui/text_label.h"
#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"
#include "game/flow/game_controller.h"
#include "game/flow/main_menu_level_changer.h"
#include "game/flow/view.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/temp_folder.h"

namespace flow_test {
namespace {

// One run of the game on a data folder of the caller's.
class GameRun {
 public:
  explicit GameRun(const std::filesystem::path& dataDir) {
    airlift::RuntimeOptions options;
    options.headless = true;
    options.dataDir = dataDir;
    _runtime = std::make_unique<airlift::Runtime>(options);
    UseLevels(_runtime->GetEngine(), 3);
  }
  void Enter(int level) {
    if (!_runtime->StartScene(level)) throw std::runtime_error("level did not load");
    Frames(2);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) _runtime->GetEngine().Frame();
  }
  View& Screens() { return *_runtime->GetEngine().ActiveScene()->FindObjectOfType<View>(); }
  void Win() {
    Screens().playButton->Click();
    Frames(10);
    for (const airlift::Ref<airlift::Object>& entry : Template::Scripts::DI::MonoDI::Instance->InjectionList()) {
      if (auto* bus = dynamic_cast<Template::Scripts::Signal::SignalBus*>(entry.Get())) {
        bus->Fire(Signals::OnFinishGame{{}, true, 0});
      }
    }
  }
  airlift::Preferences& Prefs() { return _runtime->Prefs(); }

 private:
  std::unique_ptr<airlift::Runtime> _runtime;
};

TEST(Progress, MoneyUnlockedLevelsAndStarsAreThereInTheNextRun) {
  airlift::testing::TempFolder folder;
  {
    GameRun first(folder.Path());
    first.Enter(1);
    first.Win();
    first.Frames(6 * 60 + 30);
    first.Screens().continueButton->Click();
    first.Frames(2);  // level 2 is entered, so unlocked
  }
  GameRun second(folder.Path());
  EXPECT_EQ(second.Prefs().GetInt("Money", 0), 50);
  EXPECT_EQ(second.Prefs().GetInt("Level1", 0), 3);
  EXPECT_EQ(second.Prefs().GetInt("CurrentScene", 0), 2);
  second.Enter(3);
  EXPECT_EQ(second.Screens()._mainPanelMoney->text, "50");
  const auto& buttons = second.Screens().MainPanelButtons();
  ASSERT_EQ(buttons.size(), 3u) << "levels 1 and 2 from the first run, 3 now";
  EXPECT_EQ(buttons[0]->GetComponent<MainMenuLevelChanger>()->numberOfStars, 3);
  EXPECT_EQ(buttons[1]->GetComponent<MainMenuLevelChanger>()->numberOfStars, 0);
}

// A child process wins level 1 over and over, reporting each stored total; it is killed at an
// arbitrary moment of an end sequence. Every total it reported is on disk, in a readable file.
TEST(Progress, KillingTheProcessDuringTheEndOfALevelLosesNothingStoredBefore) {
  airlift::testing::TempFolder folder;
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    GameRun run(folder.Path());
    for (int round = 0;; ++round) {
      run.Enter(1);
      run.Win();
      const std::string line = std::to_string(run.Prefs().GetInt("Money", 0)) + "\n";
      if (write(pipeFds[1], line.data(), line.size()) < 0) _exit(1);
      run.Frames(20 + round % 7);  // the ropes' and counter's frames; killed somewhere in here
    }
  }
  close(pipeFds[1]);
  FILE* reports = fdopen(pipeFds[0], "r");
  ASSERT_NE(reports, nullptr);
  int lastReported = 0;
  char buffer[64];
  for (int i = 0; i < 6 && std::fgets(buffer, sizeof buffer, reports); ++i) lastReported = std::atoi(buffer);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  std::fclose(reports);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(lastReported, 6 * 50);

  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
  }
  airlift::Preferences prefs(folder.Path());
  EXPECT_GE(prefs.GetInt("Money", 0), lastReported);
  EXPECT_EQ(prefs.GetInt("Level1", 0), 3);
  EXPECT_EQ(prefs.GetInt("LevelIsUnlocked1", 0), 1);
}

}  // namespace
}  // namespace flow_test
