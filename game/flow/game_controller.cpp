#include "game/flow/game_controller.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/platform/preferences.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_collider.h"
#include "engine/rope/rope_cursor.h"
#include "engine/rope/rope_path.h"
#include "engine/ui/button.h"
#include "framework/signal/signal_bus.h"
#include "game/feedback/haptic_handler.h"
#include "game/feedback/utils.h"
#include "game/flow/i_attachable.h"
#include "game/flow/main_menu_level_changer.h"
#include "game/flow/rope_ends.h"
#include "game/flow/view.h"

static const airlift::TypeRegistration<GameController> registration("GameController");

namespace {

int32_t SaturatingAdd(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

void GameController::Describe(airlift::TypeBuilder<GameController>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_analytics", &GameController::_analytics);
  t.In("_signalBus", &GameController::_signalBus);
  t.Get("_sceneProgression", &GameController::_sceneProgression);
  t.Field("_gameConfig", &GameController::_gameConfig);
  t.Field("_view", &GameController::_view);
  t.Field("_createRopeFromHeli", &GameController::_createRopeFromHeli);
  t.Method("OnPlayButton", &GameController::OnPlayButton);
}

std::string GameController::Where() const {
  const airlift::Scene* scene = GetScene();
  const std::string sceneName = scene ? (scene->Path().empty() ? scene->Name() : scene->Path()) : "no scene";
  return sceneName + ": " + Owner().PathName() + ": GameController: ";
}

// --- Preference store ---------------------------------------------------------------------

airlift::Preferences* GameController::Prefs() const {
  airlift::Engine* engine = GetEngine();
  airlift::Preferences* prefs = engine ? engine->FindService<airlift::Preferences>() : nullptr;
  if (!prefs && !_reportedNoStore) {
    airlift::Log::Error(Where() + "no preference store; money and stars are not kept");
    _reportedNoStore = true;
  }
  return prefs;
}

int32_t GameController::ReadInt(std::string_view key, int32_t defaultValue) const {
  const airlift::Preferences* prefs = Prefs();
  return prefs ? prefs->GetInt(key, defaultValue) : defaultValue;
}

void GameController::WriteInt(std::string_view key, int32_t value) {
  if (airlift::Preferences* prefs = Prefs()) prefs->SetInt(key, value);
}

void GameController::SetSavedStars(int32_t value) {
  WriteInt(LevelStarsKey(_currentLevelID), std::max(SavedStars(), value));
}

void GameController::UnlockLevel(int32_t levelID) { WriteInt(LevelIsUnlockedKey(levelID), 1); }

bool GameController::ReturnLevelIsUnlocked(int32_t levelID) const {
  return ReadInt(LevelIsUnlockedKey(levelID), 0) != 0;
}

int32_t GameController::ActiveLevel() const {
  airlift::Engine* engine = GetEngine();
  if (!engine) return 0;
  const airlift::SceneManager& scenes = engine->Scenes();
  if (const int index = scenes.ActiveSceneIndex(); index >= 0) return index;
  // A level opened from its file (a tool, --scene PATH) is still the level the build list
  // gives that file, so that it reads and writes its own progress keys.
  const airlift::Scene* scene = GetScene();
  const auto& list = scenes.BuildList();
  const auto it = scene ? std::find(list.begin(), list.end(), scene->Path()) : list.end();
  return it == list.end() ? 0 : static_cast<int32_t>(it - list.begin());
}

// --- Start of the level -------------------------------------------------------------------

void GameController::OnInit() {
  airlift::Engine* engine = GetEngine();
  if (engine) engine->GetTime().SetTargetFrameRate(TargetFrameRate);
  if (_signalBus) {
    _signalBus->Sub<Signals::OnPlayLevel>(*this, &GameController::OnPlayGame);
    _signalBus->Sub<Signals::OnFinishGame>(*this, &GameController::OnFinishGame);
  }
  // Before anything reads the tuning: the characters ask for it from their own starts on.
  if (!_gameConfig) {
    airlift::Log::Error(Where() + "no GameConfig (_gameConfig is empty); the level runs on default tuning, "
                        "pays no revenue and rates stars by the bots left behind");
    _gameConfig = std::make_shared<GameConfig>();
  }
  _currentLevelID = ActiveLevel();
  UnlockLevel(_currentLevelID);
  const auto helicopters = airlift::FindComponentsByTypeName(*GetScene(), "Helicopter");
  _heli = helicopters.empty() ? airlift::Ref<airlift::Component>() : helicopters.front();
}

void GameController::OnStart() {
  if (!_view) _view = GetScene()->FindObjectOfType<View>();
  ChooseLevelConfig();
  if (_signalBus) {
    _signalBus->Fire(Signals::OnLevelLoadSignal{ActiveLevel(), Money()});
  }
  FindAllBots();
  ReserveForThePlay();
  SetupButtons();
  // The rope solver has one backend, so there is nothing to switch here.
  InstantiateLevelButtonsOnMainPanel();
}

void GameController::ChooseLevelConfig() {
  if (_gameConfig->LevelConfigs.empty() && _gameConfig->assetPath.empty()) return;  // logged in OnInit
  const auto& configs = _gameConfig->LevelConfigs;
  // A list with holes (a level file that failed to load) counts up to its first hole.
  const auto count = static_cast<int32_t>(std::find(configs.begin(), configs.end(), nullptr) - configs.begin());
  if (count == 0) {
    airlift::Log::Error(Where() + "GameConfig '" + _gameConfig->assetPath +
                        "' has no LevelConfigs; the level pays no revenue and rates stars by the bots left behind");
    return;
  }
  // Level n plays entry n - 1; levels past the last entry play the last one. Their best stars
  // stay under their own number: lowering the number would file them under another level's key.
  const int32_t entry = std::clamp(_currentLevelID - 1, 0, count - 1);
  _levelConfig = configs[static_cast<size_t>(entry)];
}

void GameController::FindAllBots() { _totalBots = airlift::FindComponentsByTypeName(*GetScene(), "Bot"); }

// Room for what the play adds, so that a fastening and the level's end allocate none of it:
// a rope per bot besides the first and the last, a checker per rope, and the stored keys a
// level can add from Play on (FarLoaded, its stars, Money, CurrentScene, TotalFinishedScenes).
void GameController::ReserveForThePlay() {
  const size_t bots = _totalBots.size();
  _attachedBots.reserve(bots);
  _ropes.reserve(bots + 2);
  _ropesChecker.reserve(bots + 2);
  _spareCheckers.reserve(bots + 2);
  while (_spareCheckers.size() < bots + 2) {
    std::unique_ptr<airlift::Component> checker = NewRopeLengthChecker();
    if (!checker) break;  // reported when a rope needs one
    _spareCheckers.push_back(std::move(checker));
  }
  if (airlift::Preferences* prefs = Prefs()) prefs->Reserve(5);
}

void GameController::SetupButtons() {
  if (!_view) return;
  auto wire = [](const airlift::Ref<airlift::Button>& button, auto action) {
    if (button) button->AddListener(action);
  };
  airlift::Ref<GameController> self(this);
  wire(_view->playButton, [self] {
    if (self) self->OnPlayButton();
  });
  wire(_view->continueButton, [self] {
    if (self && self->_sceneProgression) self->_sceneProgression->LoadNextScene(true);
  });
  auto reload = [self] {
    if (self && self->_sceneProgression) self->_sceneProgression->ReloadScene();
  };
  wire(_view->restartButton, reload);
  wire(_view->restartButtonOnWinPanel, reload);
  wire(_view->gameplayRestartButton, reload);
}

void GameController::InstantiateLevelButtonsOnMainPanel() {
  if (!_view) return;
  const int32_t activeScene = ActiveLevel();
  if (_currentLevelID == 0) _currentLevelID = activeScene;
  const int32_t sceneCount = GetEngine()->Scenes().SceneCount();
  for (int32_t n = 1; n < sceneCount; ++n) {
    if (!ReturnLevelIsUnlocked(n)) continue;
    if (MainMenuLevelChanger* button = _view->CreateLevelOnStartMenu()) {
      button->ObtainLevelData(n, ReadInt(LevelStarsKey(n), 0));
    }
  }
  _view->ShowCurrentLevelButton(_currentLevelID);
}

void GameController::OnPlayButton() {
  // One Play per level: a second tap before the start panel has gone would report twice.
  if (_playPressed) return;
  _playPressed = true;
  const int32_t level = ActiveLevel();
  if (_analytics && _sceneProgression) {
    if (level > _sceneProgression->CurrentScene()) {
      _analytics->Restart(level);
    } else if (_sceneProgression->FarLoaded() < level) {
      _analytics->StartLevel(level);
      _sceneProgression->SetFarLoaded(level);
    } else {
      _analytics->Restart(level);
    }
  }
  if (_view) {
    StartRoutine(_view->ShowPanel(_view->startPanel, View::ShowMainPanel, false));
    StartRoutine(_view->ShowPanel(_view->gameplayPanel, View::ShowGameplayPanel, true));
  }
  airlift::Ref<GameController> self(this);
  StartRoutine(Utils::WaitForSeconds(PlayDelay, [self] {
    if (self && self->_signalBus) self->_signalBus->Fire(Signals::OnPlayLevel{});
  }));
}

void GameController::OnPlayGame(Signals::OnPlayLevel) {
  _canShoot = true;
  _gameStarts = true;
}

// --- Ropes and bots -----------------------------------------------------------------------

void GameController::AddRopeToList(airlift::RopeActor& rope) {
  if (std::find(_ropes.begin(), _ropes.end(), &rope) == _ropes.end()) _ropes.emplace_back(&rope);
}

void GameController::RemoveRopeScript(airlift::RopeActor& rope) {
  if (airlift::Component* contacts = airlift::GetComponentByTypeName(rope.Owner(), "Rope")) {
    GetScene()->Destroy(*contacts);
  }
}

void GameController::MarkObjAsAttached(airlift::Component& obj) {
  if (auto* attachable = dynamic_cast<IAttachable*>(&obj)) attachable->SetIsAttached(true);
}

void GameController::AddBotToList(airlift::Component& bot) {
  MarkObjAsAttached(bot);
  if (std::find(_attachedBots.begin(), _attachedBots.end(), &bot) == _attachedBots.end()) {
    _attachedBots.emplace_back(&bot);
  }
}

void GameController::MakeBotUntouchable(airlift::SceneObject& obj) {
  obj.ForEachComponentInChildren<airlift::RopeCollider>([](airlift::RopeCollider& collider) { collider.phase = 1; }, true);
}

bool GameController::AreAttachedAllBots() const { return _attachedBots.size() >= _totalBots.size(); }

bool GameController::CheckIfAttachedAllBots() {
  if (!_createRopeFromHeli || _decided || !AreAttachedAllBots()) return false;
  if (_signalBus) _signalBus->Fire(Signals::OnFinishGame{{}, true, ReturnNumberOfStars()});
  HapticHandler::SmallHaptic(GetEngine());
  return true;
}

// --- End of the level ---------------------------------------------------------------------

void GameController::OnFinishGame(Signals::OnFinishGame obj) {
  _canShoot = false;
  // The level is decided once: a second signal (the handle touching the helicopter twice, or
  // touching it as the last bot is fastened) would pay the revenue again and rerun the ropes.
  if (_decided) return;
  _decided = true;
  _won = obj.Finished;

  // The firing sites do not rate the level; the star rule does, and only a win earns stars.
  const int32_t stars = obj.Finished ? ReturnNumberOfStars() : 0;
  // Stored in one write with the money, so that progress is never half written.
  {
    std::optional<airlift::Preferences::Batch> together;
    if (airlift::Preferences* prefs = Prefs()) together.emplace(*prefs);
    SetSavedStars(stars);
    if (obj.Finished && _levelConfig) AddMoney(_levelConfig->Revenue);
  }
  if (_view) _view->UpdateWinPanelStars(stars);

  LetRopesGive();
  // The routines belong to this controller and stop with it, so `this` outlives them.
  StartRoutine(Utils::WaitForSeconds(FirstDelay, [this] {
    const float explosion = ReturnConfig().TimeToWaitBeforeExplosion;
    const int ropes = ReturnNumberOfRopes();
    const float delay = ropes > 0 ? (explosion - SpacingMargin) / static_cast<float>(ropes) : 0.0f;
    StartRoutine(AttachRopeCheckerScript(delay));
    _finished = true;
  }));
  const float explosion = ReturnConfig().TimeToWaitBeforeExplosion;
  StartRoutine(Utils::WaitForSeconds(explosion - FirstDelay, [this] {
    for (const auto& checker : _ropesChecker) {
      if (auto* c = dynamic_cast<IRopeLengthChecker*>(checker.Get())) c->EnableRagdoll();
    }
  }));
}

void GameController::LetRopesGive() {
  // From here on the ropes pull bots that other ropes still hold to bots, platforms and a
  // helicopter that do not give. An inextensible rope between such ends has no finite tension:
  // the exact solves hand the body between them back and forth and each substep throws it
  // harder. A rope that gives a little (a 60 kg pull stretches an element by 6 mm) has one.
  GetScene()->ForEachObjectOfType<airlift::ParticleSolver>([](airlift::ParticleSolver& solver) {
    solver.stretchCompliance = std::max(solver.stretchCompliance, LevelEndCompliance);
  });
}

void GameController::AddMoney(int32_t amount) {
  SetMoney(SaturatingAdd(Money(), amount));
  if (!_view) return;
  // The routine is this controller's and ends with it, so the callback may hold the controller
  // and find the view through its Ref; so small a capture is stored without allocating.
  StartRoutine(_view->SmoothMoneyUpdate(0, amount, [this](int32_t value) {
    if (_view) _view->UpdateWinPanelMoneyCounter(value);
  }));
}

bool GameController::IsSettedConfig() const {
  if (!_levelConfig) return false;
  const auto& thresholds = _levelConfig->BotsToSave;
  return std::any_of(thresholds.begin(), thresholds.end(), [](int32_t t) { return t != 0; });
}

int32_t GameController::ReturnNumberOfStars() const {
  const auto attached = static_cast<int64_t>(_attachedBots.size());
  if (IsSettedConfig()) {
    int32_t stars = 0;
    const auto& thresholds = _levelConfig->BotsToSave;
    for (size_t i = 0; i < thresholds.size(); ++i) {
      if (attached >= thresholds[i]) stars = static_cast<int32_t>(i + 1);
    }
    return stars;
  }
  switch (static_cast<int64_t>(_totalBots.size()) - attached) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 1;
    default: return 0;
  }
}

std::unique_ptr<airlift::Component> GameController::NewRopeLengthChecker() {
  const airlift::TypeInfo* type = airlift::TypeRegistry::Instance().Find("RopeLengthChecker");
  std::unique_ptr<airlift::Object> created = type ? type->Create() : nullptr;
  auto* component = dynamic_cast<airlift::Component*>(created.get());
  if (!component || !dynamic_cast<IRopeLengthChecker*>(component)) return nullptr;
  created.release();
  return std::unique_ptr<airlift::Component>(component);
}

IRopeLengthChecker* GameController::AddRopeLengthChecker(airlift::SceneObject& ropeObject) {
  std::unique_ptr<airlift::Component> checker;
  if (!_spareCheckers.empty()) {
    checker = std::move(_spareCheckers.back());
    _spareCheckers.pop_back();
  } else {
    checker = NewRopeLengthChecker();
  }
  if (!checker) {
    airlift::Log::Error(Where() + "no RopeLengthChecker type implementing IRopeLengthChecker; " +
                        ropeObject.PathName() + " is pulled in without letting its bots fall");
    return nullptr;
  }
  airlift::Component& added = ropeObject.AddComponent(std::move(checker));
  return dynamic_cast<IRopeLengthChecker*>(&added);
}

airlift::Routine GameController::AttachRopeCheckerScript(float delay) {
  // Last fastened first: the lowest bots drop before the ones nearer the helicopter.
  for (int i = ReturnNumberOfRopes() - 1; i >= 0; --i) {
    const airlift::Ref<airlift::RopeActor> rope = _ropes[static_cast<size_t>(i)];
    if (!rope) continue;
    bool hasChecker = false;
    for (const auto& component : rope->Owner().Components()) {
      if (!component->IsDestroying() && dynamic_cast<IRopeLengthChecker*>(component.get())) hasChecker = true;
    }
    if (hasChecker) continue;

    airlift::Ref<airlift::Component> checker;
    if (IRopeLengthChecker* added = AddRopeLengthChecker(rope->Owner())) {
      added->_gameController = airlift::Ref<GameController>(this);
      checker = airlift::Ref<airlift::Component>(dynamic_cast<airlift::Component*>(added));
      _ropesChecker.push_back(checker);
    }
    const float speed = -ReturnConfig().FinalRopeUnstretchSpeed;
    // Both ends are still held here, so a rope shorter than the distance between them would be
    // stretched by the difference, and the bots it frees next would be flung at hundreds of m/s
    // to close it in one step. It tightens to that distance at most, and no further than the
    // rope can follow: lying over an edge or a box it is taut long before, and pulled on there
    // the solve drags its particles through the box and flings them. The second pull-in, with
    // the bots free, winches them up.
    const float firstLength = std::max(FirstPullIn * rope->RestLength(), RopeEnds::Distance(*rope).value_or(0.0f));
    StartRoutine(ReduceRopeLength(rope, firstLength, speed, [this, rope, checker, speed] {
      if (auto* c = dynamic_cast<IRopeLengthChecker*>(checker.Get())) c->EnableRagdoll();
      StartRoutine(ReduceRopeLength(rope, FinalRopeLength, speed, [] { airlift::Log::Info(FinishedLogLine); }));
    }, true));
    co_await airlift::WaitSeconds{delay};
  }
}

airlift::Routine GameController::ReduceRopeLength(airlift::Ref<airlift::RopeActor> rope, float minLength, float speed,
                                                  std::function<void()> action, bool untilTaut) {
  if (!rope) co_return;
  airlift::RopeCursor* cursor = rope->Owner().GetComponent<airlift::RopeCursor>();
  if (!cursor) cursor = &rope->Owner().AddComponent<airlift::RopeCursor>();
  const airlift::Ref<airlift::RopeCursor> cursorRef(cursor);
  while (rope && cursorRef) {
    const float length = rope->RestLength();
    if (length <= minLength || (untilTaut && airlift::IsTaut(*rope))) {
      action();
      co_return;
    }
    // Only ever shortened: a negative tuning would otherwise grow the rope without end.
    if (speed < 0.0f) {
      const float dt = GetEngine()->GetTime().DeltaTime();
      cursorRef->ChangeLength(length + length * 0.01f * speed * dt);
    }
    co_await airlift::NextFrame{};
  }
}
