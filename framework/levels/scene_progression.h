#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/analytics/analytics_handler.h"
#include "framework/di/i_inject.h"

namespace airlift {
class Preferences;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Levels {

// Loads scenes and keeps the player's way through them in the preference store. Scene 0 of
// the build list is the first scene; scene N is level N.
//
// Progress keys (integers, written at once):
//   "CurrentScene"        default 1  the furthest level reached by continuing; never decreases
//   "FarLoaded"           default 0  the furthest level whose start was reported
//   "TotalFinishedScenes" default 1  levels finished with Continue
// Without a preference store in the engine the getters answer their defaults and changes are
// dropped (logged once).
class SceneProgression final : public airlift::Behaviour, public DI::IInject {
 public:
  static constexpr std::string_view CurrentSceneKey = "CurrentScene";
  static constexpr std::string_view FarLoadedKey = "FarLoaded";
  static constexpr std::string_view TotalFinishedScenesKey = "TotalFinishedScenes";

  void OnInit() override {}
  void OnStart() override {}

  std::int32_t CurrentScene() const;
  std::int32_t FarLoaded() const;
  void SetFarLoaded(std::int32_t value);
  std::int32_t TotalFinishedScenes() const;

  // Loads the active scene again, at the end of this frame.
  void ReloadScene();
  // Finishes the active level (counted, reported as complete) and loads the furthest level
  // reached; once that is past the last level, a random level when `isFinalRandom`, else the
  // last level again.
  void LoadNextScene(bool isFinalRandom);
  // The first scene's hand-over: the furthest level reached (a stored value of 0 or less
  // becomes 1); once every level has been finished, a random level, as Continue does.
  void LoadNextSceneFromFirstScene();

  static void Describe(airlift::TypeBuilder<SceneProgression>& t);

  airlift::Ref<Analytics::AnalyticsHandler> _analytics;

 private:
  void SetCurrentScene(std::int32_t value);
  void SetTotalFinishedScenes(std::int32_t value);
  std::int32_t Read(std::string_view key, std::int32_t defaultValue) const;
  void Write(std::string_view key, std::int32_t value);
  airlift::Preferences* Prefs() const;
  // A uniformly random level, 1 to count - 1; never the first scene.
  std::int32_t RandomLevel(std::int32_t count);
  void Load(std::int32_t index);

  mutable bool _reportedNoStore = false;
};

}  // namespace Template::Scripts::Levels
