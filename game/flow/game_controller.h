#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/analytics/analytics_handler.h"
#include "framework/di/i_inject.h"
#include "framework/levels/scene_progression.h"
#include "framework/signal/structs.h"
#include "game/flow/game_config.h"
#include "game/flow/i_rope_length_checker.h"

namespace airlift {
class Preferences;
class RopeActor;
class SceneObject;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Signal {
class SignalBus;
}

class View;

// The controller of one level scene: its number and tuning, the player's money and best stars,
// the screens' buttons and level strip, when shooting is allowed, the level's ropes and bots,
// and the end of the level once one OnFinishGame has decided it.
//
// Collaborators that later parts of the game provide are reached by their registered type
// names, so this needs none of their headers: the helicopter ("Helicopter"), the bots ("Bot",
// through IAttachable), the rope's collision component ("Rope") and the finish-time checker
// ("RopeLengthChecker", through IRopeLengthChecker).
//
// Progress in the preference store (integers; {0} is a level number in decimal):
//   "Money"               default 0  the player's total money
//   "Level{0}"            default 0  best stars of that level; only ever raised
//   "LevelIsUnlocked{0}"  default 0  1 once the level has been entered
class GameController final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  using Signals = Template::Scripts::Signal::Structs;

  static constexpr std::string_view MoneyKey = "Money";
  static std::string LevelStarsKey(int32_t level) { return "Level" + std::to_string(level); }
  static std::string LevelIsUnlockedKey(int32_t level) { return "LevelIsUnlocked" + std::to_string(level); }

  static constexpr int TargetFrameRate = 60;
  static constexpr float PlayDelay = 0.1f;  // s from Play to OnPlayLevel
  // The end of a level, from its OnFinishGame on (T = GameConfig.TimeToWaitBeforeExplosion).
  static constexpr float FirstDelay = 0.15f;      // s to the start of the rope choreography
  static constexpr float SpacingMargin = 0.5f;    // the ropes' turns share T - 0.5 s
  static constexpr float FirstPullIn = 0.7f;      // of the rest length when the rope's turn comes
  static constexpr float FinalRopeLength = 1.0f;  // m, the second pull-in's target
  static constexpr float LevelEndCompliance = 1e-5f;  // m/N, how much the ropes give from the decision on
  static constexpr const char* FinishedLogLine = "Finished";

  void OnInit() override;
  void OnStart() override;

  // The level's helicopter, or null. A template so that this header needs no Helicopter;
  // callers that know the class just write ReturnHeli().
  template <class H = Helicopter>
  H* ReturnHeli() const {
    return dynamic_cast<H*>(_heli.Get());
  }
  // The game's tuning; the defaults of a new GameConfig when the scene names none.
  const GameConfig& ReturnConfig() const { return *_gameConfig; }
  // The level's entry of GameConfig.LevelConfigs; null when the config has none.
  const LevelConfig* ReturnLevelConfig() const { return _levelConfig.get(); }
  bool ReturnIfCanShoot() const { return _canShoot; }
  int ReturnNumberOfRopes() const { return static_cast<int>(_ropes.size()); }
  // Every bot found at the start has been recorded as attached.
  bool AreAttachedAllBots() const;
  bool CreateRopeFromHeli() const { return _createRopeFromHeli; }
  // The level number the keys and the level strip use (the active scene's build index).
  int32_t CurrentLevelID() const { return _currentLevelID; }
  // Whether the level has been decided (its first OnFinishGame has arrived), and how.
  bool IsDecided() const { return _decided; }
  bool IsWon() const { return _won; }
  int ReturnNumberOfAttachedBots() const { return static_cast<int>(_attachedBots.size()); }
  int ReturnNumberOfBots() const { return static_cast<int>(_totalBots.size()); }
  // The level's bots ("Bot" components), as found at its start.
  const std::vector<airlift::Ref<airlift::Component>>& ReturnBots() const { return _totalBots; }

  // Commands of the rope handler.
  void AddRopeToList(airlift::RopeActor& rope);
  // Destroys the rope's collision component ("Rope"), so it stops reporting contacts.
  void RemoveRopeScript(airlift::RopeActor& rope);
  // `obj` implements IAttachable (an Attachable); anything else is left alone.
  void MarkObjAsAttached(airlift::Component& obj);
  // Records a bot (an IAttachable component) as attached. A bot already recorded is not
  // recorded again: counting it twice would make the level impossible to win.
  void AddBotToList(airlift::Component& bot);
  // Puts the rope colliders of the object and its descendants (a character's sit on its bones)
  // in phase 1, so that rope particles stop touching it.
  static void MakeBotUntouchable(airlift::SceneObject& obj);
  // In a helicopter level, once every bot is attached: fires OnFinishGame (won, with the
  // level's stars), plays a light pulse and returns true. False otherwise, and false once the
  // level has been decided.
  bool CheckIfAttachedAllBots();

  // Wires the screens' buttons (once, from OnStart).
  void SetupButtons();
  // The stars the level's attached bots earn: by GameConfig's thresholds when the level sets
  // them, else 3, 2 or 1 for 0, 1 or 2 bots left behind, and 0 otherwise.
  int32_t ReturnNumberOfStars() const;

  // Bound to the Play button.
  void OnPlayButton();

  static void Describe(airlift::TypeBuilder<GameController>& t);

  // Injected.
  airlift::Ref<Template::Scripts::Analytics::AnalyticsHandler> _analytics;
  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<Template::Scripts::Levels::SceneProgression> _sceneProgression;
  // Editor values.
  std::shared_ptr<GameConfig> _gameConfig;
  airlift::Ref<View> _view;
  bool _createRopeFromHeli = false;

 private:
  // The preference store's integers; without a store, defaults (logged once).
  int32_t ReadInt(std::string_view key, int32_t defaultValue) const;
  void WriteInt(std::string_view key, int32_t value);
  airlift::Preferences* Prefs() const;

  int32_t Money() const { return ReadInt(MoneyKey, 0); }
  void SetMoney(int32_t value) { WriteInt(MoneyKey, value); }
  int32_t SavedStars() const { return ReadInt(LevelStarsKey(_currentLevelID), 0); }
  // Keeps the larger of the stored best and `value`.
  void SetSavedStars(int32_t value);
  void UnlockLevel(int32_t levelID);
  bool ReturnLevelIsUnlocked(int32_t levelID) const;

  // The active scene's build index: the level number.
  int32_t ActiveLevel() const;
  void ChooseLevelConfig();
  void FindAllBots();
  void ReserveForThePlay();
  void InstantiateLevelButtonsOnMainPanel();
  void OnPlayGame(Signals::OnPlayLevel signal);

  // The end of the level.
  void OnFinishGame(Signals::OnFinishGame obj);
  void AddMoney(int32_t amount);
  // Every rope of the level gives from now on (LevelEndCompliance).
  void LetRopesGive();
  bool IsSettedConfig() const;
  airlift::Routine AttachRopeCheckerScript(float delay);
  // Shortens the rope by `speed` percent of its length per second (speed < 0) down to
  // `minLength`, then calls `action`; with `untilTaut` also as soon as the rope is taut.
  airlift::Routine ReduceRopeLength(airlift::Ref<airlift::RopeActor> rope, float minLength, float speed,
                                    std::function<void()> action, bool untilTaut = false);
  // A "RopeLengthChecker" on the rope's object, or null when the game has no such type.
  IRopeLengthChecker* AddRopeLengthChecker(airlift::SceneObject& ropeObject);
  // A new checker, not yet on any object, or null when the game has no such type.
  static std::unique_ptr<airlift::Component> NewRopeLengthChecker();
  std::string Where() const;

  airlift::Ref<airlift::Component> _heli;
  std::shared_ptr<const LevelConfig> _levelConfig;
  std::vector<airlift::Ref<airlift::RopeActor>> _ropes;
  std::vector<airlift::Ref<airlift::Component>> _ropesChecker;
  // Checkers made at the level's load for the ropes of its end, so that end allocates none.
  std::vector<std::unique_ptr<airlift::Component>> _spareCheckers;
  std::vector<airlift::Ref<airlift::Component>> _attachedBots;
  std::vector<airlift::Ref<airlift::Component>> _totalBots;
  bool _finished = false;  // the rope choreography has begun (0.15 s after the decision)
  bool _decided = false;   // the first OnFinishGame has arrived
  bool _won = false;       // ... and said the level was won
  bool _canShoot = false;
  bool _gameStarts = false;
  bool _playPressed = false;
  int32_t _currentLevelID = 0;
  mutable bool _reportedNoStore = false;
};
