#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/color.h"
#include "engine/core/ref.h"
#include "engine/render/render_frame.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"

namespace airlift {
class Animator;
class Button;
class Canvas;
class Image;
class ObjectTemplate;
class RectTransform;
class SceneObject;
class TextLabel;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Signal {
class SignalBus;
}

class MainMenuLevelChanger;

// The level scene's screens: the start, gameplay, win and lose panels, their labels, the black
// overlay that fades the scene in, and the strip of level buttons. It shows the start panel
// when the level is announced and the win or lose panel six seconds after the level is
// decided; the game controller wires the buttons, swaps start for gameplay on Play, builds the
// strip and feeds the win panel's counters. The panels' appearance is animated by the Animator
// on the view's own object through the boolean parameters "Main", "Gameplay", "Win", "Lose".
class View final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  using Signals = Template::Scripts::Signal::Structs;

  // Ids of the panels' boolean animation parameters.
  static const int32_t ShowMainPanel;
  static const int32_t ShowGameplayPanel;
  static const int32_t ShowWinPanel;
  static const int32_t ShowLosePanel;

  // Seconds from the level's decision to its win or lose panel.
  static constexpr float GameOverDelay = 6.0f;
  static constexpr float BlackPanelFade = 0.4f;  // s, real time
  // Canvas units the strip's layout counts per level button, and the strip's extra offset
  // (plus one spacing); the button template is made this wide.
  static constexpr float LevelButtonWidth = 510.0f;
  static constexpr float StripOffset = 205.0f;
  // Earned stars of the win panel pop in one after another.
  static constexpr float StarPopInterval = 0.25f;  // s
  static constexpr float StarPopTime = 0.3f;       // s

  void OnInit() override;
  void OnStart() override;

  void UpdateMainPanelMoneyCounter(int32_t value);
  // "$" then the value.
  void UpdateWinPanelMoneyCounter(int32_t value);
  // "LEVEL " then the value.
  void UpdateWinPanelLevelCounter(int32_t value);
  void UpdateCurrentLevel(int32_t currentLevel);
  // The stars the win panel shows; set by the controller when the level is decided. Without
  // it the win panel shows the stars the finish signal carries.
  void UpdateWinPanelStars(int32_t stars) { _winPanelStars = stars; }

  // Shows (activates, then raises its parameter) or hides (lowers the parameter, then
  // deactivates a frame later) a panel. A routine for the caller to run.
  airlift::Routine ShowPanel(airlift::Ref<airlift::SceneObject> panel, int32_t animationName, bool value);
  // Counts from `initialValue` to `targetValue` in at most 100 steps of one frame each, handing
  // every value to `onAnimationCall`; the last call is always `targetValue`. For the caller
  // to run.
  static airlift::Routine SmoothMoneyUpdate(int32_t initialValue, int32_t targetValue,
                                            std::function<void(int32_t)> onAnimationCall);

  // A new level button (a copy of the template) at the end of the strip; null when the
  // template or the container is missing or the template has no MainMenuLevelChanger.
  MainMenuLevelChanger* CreateLevelOnStartMenu();
  // Sizes the strip for its buttons and scrolls it so that level `id`'s button is centred.
  void ShowCurrentLevelButton(int32_t id);
  // Fades the black overlay to `alpha` (0 transparent, 1 black); closes the settings when
  // darkening.
  void EnableBlackPanel(float alpha);
  void DisableSettings();
  // Bound to the start panel's levels button: shows the strip of level buttons, or hides it.
  void ToggleLevelStrip();

  const std::vector<airlift::Ref<airlift::SceneObject>>& MainPanelButtons() const { return _mainPanelButtons; }

  static void Describe(airlift::TypeBuilder<View>& t);

  airlift::Ref<airlift::Canvas> settingsCanvas;
  airlift::Ref<airlift::SceneObject> starsParent;
  airlift::Ref<airlift::SceneObject> _levelChangersContainer;
  std::shared_ptr<const airlift::ObjectTemplate> _mainMenuLevelChanger;
  airlift::Ref<airlift::Button> playButton;
  airlift::Ref<airlift::Button> restartButton;
  airlift::Ref<airlift::Button> restartButtonOnWinPanel;
  airlift::Ref<airlift::Button> continueButton;
  airlift::Ref<airlift::Button> gameplayRestartButton;
  airlift::Ref<airlift::SceneObject> startPanel;
  airlift::Ref<airlift::SceneObject> winPanel;
  airlift::Ref<airlift::SceneObject> losePanel;
  airlift::Ref<airlift::SceneObject> gameplayPanel;
  airlift::Ref<airlift::Image> blackPanel;
  // The part of the screen that shows the level during play: under the top bar, within a
  // margin. Nothing is drawn there; the play camera frames the level's figures inside it.
  airlift::Ref<airlift::RectTransform> playArea;
  airlift::Ref<airlift::TextLabel> _levelCounter;
  airlift::Ref<airlift::TextLabel> _winPanelLevelCounter;
  airlift::Ref<airlift::TextLabel> _winMoneyEarned;
  airlift::Ref<airlift::TextLabel> _mainPanelMoney;
  // The star row's look: earned stars take this sprite and colour; the others keep their own.
  airlift::SpriteKind _fullStar = airlift::SpriteKind::Star;
  airlift::Color _fullStarColor{1.0f, 0.79f, 0.24f, 1.0f};
  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;

 private:
  void OnLevelLoad(Signals::OnLevelLoadSignal obj);
  void OnGameOver(Signals::OnFinishGame obj);
  // Shows the win panel's star row with its first `amount` stars earned, popping them in.
  airlift::Routine FillAmountOfStars(int32_t amount);

  airlift::Ref<airlift::Animator> _animator;
  std::vector<airlift::Ref<airlift::SceneObject>> _mainPanelButtons;
  int32_t _winPanelStars = -1;  // -1: not told
  bool _gameOver = false;
};
