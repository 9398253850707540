/*
 * Presents the level's screens and reacts to two signals. The load signal fills the counters and
 * opens the start panel; the first finish signal waits, closes the gameplay panel and opens either
 * the win panel with its stars or the lose panel. Panels change through ShowPanel, which keeps an
 * object's active state and its animator flag in step. The level strip is built from outside:
 * create all the buttons first, then position the strip once, because its width is computed from
 * the number created.
 */
#include "game/flow/view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/animation/animator.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/object_template.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "engine/tween/tweens.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"
#include "framework/signal/signal_bus.h"
#include "game/feedback/utils.h"
#include "game/flow/main_menu_level_changer.h"

static const airlift::TypeRegistration<View> registration("View");

// Hashes of the animator's bool parameters; ShowPanel receives the one that belongs to its panel.
const int32_t View::ShowMainPanel = airlift::Animator::StringToHash("Main");
const int32_t View::ShowGameplayPanel = airlift::Animator::StringToHash("Gameplay");
const int32_t View::ShowWinPanel = airlift::Animator::StringToHash("Win");
const int32_t View::ShowLosePanel = airlift::Animator::StringToHash("Lose");

namespace {

// Rises past 1 and settles back, for things that pop into place (t and the result: 0 to 1).
float BackOut(float t) {
  constexpr float c1 = 1.70158f;
  constexpr float c3 = c1 + 1.0f;
  // Measured back from the end, u runs from -1 to 0. At t = 0 the terms cancel to 0, at t = 0.5
  // the result is about 1.09, the overshoot, and at t = 1 it is exactly 1.
  const float u = t - 1.0f;
  return 1.0f + c3 * u * u * u + c1 * u * u;
}

}  // namespace

void View::Describe(airlift::TypeBuilder<View>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signalBus", &View::_signalBus);
  t.Field("settingsCanvas", &View::settingsCanvas)
      .Field("_fullStar", &View::_fullStar)
      .Field("_fullStarColor", &View::_fullStarColor)
      .Field("starsParent", &View::starsParent)
      .Field("_levelChangersContainer", &View::_levelChangersContainer)
      .Field("_mainMenuLevelChanger", &View::_mainMenuLevelChanger)
      .Field("playButton", &View::playButton)
      .Field("restartButton", &View::restartButton)
      .Field("restartButtonOnWinPanel", &View::restartButtonOnWinPanel)
      .Field("continueButton", &View::continueButton)
      .Field("gameplayRestartButton", &View::gameplayRestartButton)
      .Field("startPanel", &View::startPanel)
      .Field("winPanel", &View::winPanel)
      .Field("losePanel", &View::losePanel)
      .Field("gameplayPanel", &View::gameplayPanel)
      .Field("blackPanel", &View::blackPanel)
      .Field("playArea", &View::playArea)
      .Field("_levelCounter", &View::_levelCounter)
      .Field("_winPanelLevelCounter", &View::_winPanelLevelCounter)
      .Field("_winMoneyEarned", &View::_winMoneyEarned)
      .Field("_mainPanelMoney", &View::_mainPanelMoney);
  t.Method("ToggleLevelStrip", &View::ToggleLevelStrip);
}

void View::OnInit() {
  // A target alpha of 0 fades the black panel away as the scene opens, and leaves the settings
  // canvas as it is.
  EnableBlackPanel(0.0f);
  _animator = Owner().GetComponent<airlift::Animator>();
  if (_signalBus) {
    _signalBus->Sub<Signals::OnLevelLoadSignal>(*this, &View::OnLevelLoad);
    _signalBus->Sub<Signals::OnFinishGame>(*this, &View::OnGameOver);
  }
}

void View::OnStart() {
  // The container's parent is switched, not the container itself; ToggleLevelStrip flips the same
  // object back on.
  if (_levelChangersContainer && _levelChangersContainer->Parent()) _levelChangersContainer->Parent()->SetActive(false);
}

void View::ToggleLevelStrip() {
  if (!_levelChangersContainer || !_levelChangersContainer->Parent()) return;
  airlift::SceneObject& strip = *_levelChangersContainer->Parent();
  strip.SetActive(!strip.ActiveSelf());
}

void View::UpdateMainPanelMoneyCounter(int32_t value) {
  if (_mainPanelMoney) _mainPanelMoney->text = std::to_string(value);
}

void View::UpdateWinPanelMoneyCounter(int32_t value) {
  if (_winMoneyEarned) _winMoneyEarned->text = "$" + std::to_string(value);
}

void View::UpdateWinPanelLevelCounter(int32_t value) {
  if (_winPanelLevelCounter) _winPanelLevelCounter->text = "LEVEL " + std::to_string(value);
}

void View::UpdateCurrentLevel(int32_t currentLevel) {
  if (_levelCounter) _levelCounter->text = std::to_string(currentLevel);
}

void View::OnLevelLoad(Signals::OnLevelLoadSignal obj) {
  UpdateMainPanelMoneyCounter(obj.Money);
  StartRoutine(ShowPanel(startPanel, ShowMainPanel, true));
  UpdateCurrentLevel(obj.CurrentLevel);
  UpdateWinPanelLevelCounter(obj.CurrentLevel);
}

// Takes the panel as a Ref by value because the routine outlives the call. A null panel ends it
// before the animator is touched, so the flag stays unchanged too.
airlift::Routine View::ShowPanel(airlift::Ref<airlift::SceneObject> panel, int32_t animationName, bool value) {
  const airlift::Ref<airlift::Animator> animator = _animator;
  if (!panel) co_return;
  if (value) {
    // Activated before its flag is set, so that the panel is already present when the animator
    // reacts.
    panel->SetActive(true);
    if (animator) animator->SetBool(animationName, true);
    co_await airlift::NextFrame{};
  } else {
    if (animator) animator->SetBool(animationName, false);
    co_await airlift::WaitSeconds{0.0};
    // Tested again because the panel may have been destroyed during the wait.
    if (panel) panel->SetActive(false);
    co_await airlift::NextFrame{};
  }
}

airlift::Routine View::SmoothMoneyUpdate(int32_t initialValue, int32_t targetValue,
                                         std::function<void(int32_t)> onAnimationCall) {
  // One hundredth of the difference, rounded up, so the count takes at most about 100 frames: 0 to
  // 250 gives a step of 3. The subtraction is done in 64 bits so that distant values cannot
  // overflow.
  const auto step = static_cast<int32_t>(
      std::ceil(static_cast<float>(static_cast<int64_t>(targetValue) - initialValue) / 100.0f));
  // A target equal to or below the start gives a step of 0 or less, which would never reach it, so
  // the final value is shown at once.
  if (step <= 0) {
    onAnimationCall(targetValue);
    co_return;
  }
  int64_t current = initialValue;
  while (current < targetValue) {
    current += step;
    co_await airlift::WaitEndOfFrame{};
    onAnimationCall(static_cast<int32_t>(current));
  }
  // The last step can overshoot: counting to 250 by 3 ends on 252. This call follows without a
  // wait and sets the exact target.
  onAnimationCall(targetValue);
}

MainMenuLevelChanger* View::CreateLevelOnStartMenu() {
  if (!_mainMenuLevelChanger || !_levelChangersContainer) return nullptr;
  airlift::SceneObject& clone = airlift::Instantiate(*_mainMenuLevelChanger, *GetScene(), _levelChangersContainer.Get());
  // Recorded even if the clone turns out to have no MainMenuLevelChanger; the caller then gets
  // null, but the button still counts towards the strip's width.
  _mainPanelButtons.emplace_back(&clone);
  return clone.GetComponent<MainMenuLevelChanger>();
}

void View::ShowCurrentLevelButton(int32_t id) {
  if (!_levelChangersContainer || _mainPanelButtons.empty()) return;
  auto* rect = _levelChangersContainer->GetComponent<airlift::RectTransform>();
  if (!rect) return;
  const auto* layout = _levelChangersContainer->GetComponent<airlift::HorizontalLayoutGroup>();
  const float spacing = layout ? layout->spacing : 0.0f;
  const auto n = static_cast<float>(_mainPanelButtons.size());
  // Gaps lie only between buttons: with a width of 100 and a spacing of 20, five buttons take 5 *
  // 100 + 4 * 20 = 580.
  const float contentWidth = n * LevelButtonWidth + (n - 1.0f) * spacing;
  // Levels count from 1, so id 1 has no offset; with the same numbers id 3 lies 2 * 120 = 240
  // along the strip.
  const float offset = static_cast<float>(id - 1) * (LevelButtonWidth + spacing);
  const glm::vec2 position = rect->anchoredPosition;
  // Both size and position are adjusted relative to their present values, so a second call would
  // widen and shift the strip again.
  rect->sizeDelta.x += contentWidth;
  rect->anchoredPosition.x = position.x + contentWidth / 2.0f - offset - (spacing + StripOffset);
}

void View::EnableBlackPanel(float alpha) {
  if (!blackPanel) return;
  blackPanel->Owner().SetActive(true);
  // Only a fade towards black closes the settings; the opening fade to clear passes 0.
  if (alpha > 0.0f) DisableSettings();
  airlift::Tweens::Tint(*blackPanel, airlift::Color{0.0f, 0.0f, 0.0f, alpha}, BlackPanelFade).SetRealtime();
}

void View::DisableSettings() {
  if (settingsCanvas) settingsCanvas->Owner().SetActive(false);
}

void View::OnGameOver(Signals::OnFinishGame obj) {
  // One level, one outcome: a second finish signal must not open a second panel over the first.
  if (_gameOver) return;
  _gameOver = true;
  // Copied out of the signal because the delayed callback runs after this handler has returned.
  const bool won = obj.Finished;
  const int32_t signalStars = obj.stars;
  StartRoutine(Utils::WaitForSeconds(GameOverDelay, [this, won, signalStars] {
    // Read now, not at the signal: the controller may hear the signal after the view does.
    const int32_t stars = _winPanelStars >= 0 ? _winPanelStars : signalStars;
    // The routines started here run side by side: the outgoing panel, the incoming one and the
    // stars do not wait for one another.
    StartRoutine(ShowPanel(gameplayPanel, ShowGameplayPanel, false));
    if (won) {
      StartRoutine(ShowPanel(winPanel, ShowWinPanel, true));
      StartRoutine(FillAmountOfStars(stars));
    } else {
      StartRoutine(ShowPanel(losePanel, ShowLosePanel, true));
    }
  }));
}

airlift::Routine View::FillAmountOfStars(int32_t amount) {
  if (!starsParent) co_return;
  if (starsParent->Parent()) starsParent->Parent()->SetActive(true);
  // Kept in the routine's frame, not in lists: the panel's appearance allocates nothing.
  constexpr size_t kMostStars = 8;
  std::array<airlift::Ref<airlift::Image>, kMostStars> stars;
  // Clamped at both ends: a negative amount gives 0 rather than a huge unsigned value, and 12
  // gives 8, the array's capacity.
  const size_t wanted = std::min(kMostStars, static_cast<size_t>(std::max(amount, 0)));
  size_t earned = 0;
  starsParent->ForEachComponentInChildren<airlift::Image>(
      [&](airlift::Image& image) {
        // Images beyond the earned count are passed over and keep their own look.
        if (earned == wanted) return;
        image.sprite = _fullStar;
        image.color = _fullStarColor;
        // Earned stars start at zero size, so each stays hidden until its own pop below.
        image.GetTransform().SetLocalScale(glm::vec3(0.0f));
        stars[earned++].Reset(&image);
      },
      false);
  for (size_t i = 0; i < earned; ++i) {
    const airlift::Ref<airlift::Image>& star = stars[i];
    // The wait comes before each star, so three stars begin to pop after one, two and three
    // intervals.
    co_await airlift::WaitSeconds{StarPopInterval};
    if (!star) continue;
    // The tween needs its own Ref: `star` refers into this routine's frame, which may be gone
    // while the last pop is still running.
    airlift::Ref<airlift::Image> target = star;
    // Linear easing hands BackOut the plain progress; another curve on top would distort the
    // overshoot.
    airlift::Tweens::Value(*GetScene(), 0.0f, 1.0f, StarPopTime, [target](float t) {
      if (target) target->GetTransform().SetLocalScale(glm::vec3(BackOut(t)));
    })
        .SetEase(airlift::Ease::Linear)
        .SetLink(*star);
  }
}
