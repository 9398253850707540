/*
 * Decides which scene to load from integers kept in the preference store. The getters and setters
 * go through Read and Write, and those through Prefs, so a missing store is handled in one place.
 * Continuing updates the stored progress first and then picks the scene from the value read back.
 * Both ways of moving on return without loading when there is no engine or the build list has no
 * level.
 */
#include "framework/levels/scene_progression.h"

#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/platform/preferences.h"
#include "engine/reflect/type_registry.h"

namespace Template::Scripts::Levels {

static const airlift::TypeRegistration<SceneProgression> registration("SceneProgression");

void SceneProgression::Describe(airlift::TypeBuilder<SceneProgression>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_analytics", &SceneProgression::_analytics);
  t.Method("ReloadScene", &SceneProgression::ReloadScene);
}

// Looks the store up on each call and caches nothing. The flag is mutable so that the const
// getters can report a missing store too; without it each read and write would log again.
airlift::Preferences* SceneProgression::Prefs() const {
  airlift::Engine* engine = GetEngine();
  airlift::Preferences* prefs = engine ? engine->FindService<airlift::Preferences>() : nullptr;
  if (!prefs && !_reportedNoStore) {
    airlift::Log::Error(Owner().PathName() + ": SceneProgression: no preference store; progress is not kept");
    _reportedNoStore = true;
  }
  return prefs;
}

std::int32_t SceneProgression::Read(std::string_view key, std::int32_t defaultValue) const {
  const airlift::Preferences* prefs = Prefs();
  return prefs ? prefs->GetInt(key, defaultValue) : defaultValue;
}

void SceneProgression::Write(std::string_view key, std::int32_t value) {
  if (airlift::Preferences* prefs = Prefs()) prefs->SetInt(key, value);
}

std::int32_t SceneProgression::CurrentScene() const { return Read(CurrentSceneKey, 1); }
void SceneProgression::SetCurrentScene(std::int32_t value) { Write(CurrentSceneKey, value); }
std::int32_t SceneProgression::FarLoaded() const { return Read(FarLoadedKey, 0); }
void SceneProgression::SetFarLoaded(std::int32_t value) { Write(FarLoadedKey, value); }
std::int32_t SceneProgression::TotalFinishedScenes() const { return Read(TotalFinishedScenesKey, 1); }
void SceneProgression::SetTotalFinishedScenes(std::int32_t value) { Write(TotalFinishedScenesKey, value); }

// Needs an engine and a count of at least 2, which both callers check first. With 4 scenes it
// gives 1, 2 or 3.
std::int32_t SceneProgression::RandomLevel(std::int32_t count) { return GetEngine()->GetRandom().Range(1, count); }

void SceneProgression::Load(std::int32_t index) { GetEngine()->Scenes().LoadScene(index); }

void SceneProgression::ReloadScene() {
  airlift::Engine* engine = GetEngine();
  if (!engine) return;
  airlift::SceneManager& scenes = engine->Scenes();
  const int index = scenes.ActiveSceneIndex();
  if (index >= 0) {
    scenes.LoadScene(index);
  } else if (const airlift::Scene* scene = scenes.ActiveScene(); scene && !scene->Path().empty()) {
    // A scene opened from its file rather than the build list.
    scenes.LoadScene(scene->Path());
  }
}

void SceneProgression::LoadNextScene(bool isFinalRandom) {
  airlift::Engine* engine = GetEngine();
  if (!engine) return;
  const std::int32_t finished = TotalFinishedScenes();
  // Stays at the largest int32 instead of adding one there, since signed overflow is undefined.
  SetTotalFinishedScenes(finished < std::numeric_limits<std::int32_t>::max() ? finished + 1 : finished);

  const std::int32_t index = engine->Scenes().ActiveSceneIndex();
  if (_analytics) _analytics->CompleteLevel(index);

  // The stored level is only ever raised here. Replaying level 2 with 5 stored compares 5 with 3
  // and keeps 5, so the player goes on to level 5 if the build list has it.
  if (CurrentScene() < index + 1) SetCurrentScene(index + 1);

  const std::int32_t count = engine->Scenes().SceneCount();
  if (count < 2) {
    airlift::Log::Error(Owner().PathName() + ": SceneProgression: the build list has no level to load");
    return;
  }
  const std::int32_t current = CurrentScene();
  // With 4 scenes the levels are 1 to 3. Finishing level 3 stores 4, which is no scene, so a
  // random level or level 3 is loaded.
  if (current < count) {
    Load(current);
  } else if (isFinalRandom) {
    Load(RandomLevel(count));
  } else {
    Load(count - 1);
  }
}

void SceneProgression::LoadNextSceneFromFirstScene() {
  airlift::Engine* engine = GetEngine();
  if (!engine) return;
  if (CurrentScene() <= 0) SetCurrentScene(1);
  const std::int32_t count = engine->Scenes().SceneCount();
  if (count < 2) {
    airlift::Log::Error(Owner().PathName() + ": SceneProgression: the build list has no level to load");
    return;
  }
  const std::int32_t current = CurrentScene();
  // Past the last level (every level finished) there is no such scene: play a random level,
  // as Continue does. The stored value stays, so Continue keeps choosing at random too.
  Load(current < count ? current : RandomLevel(count));
}

}  // namespace Template::Scripts::Levels
