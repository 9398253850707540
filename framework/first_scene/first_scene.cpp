/*
 * Sets the frame rate when the component is initialised, then has a routine wait out one frame
 * before it asks the injected progression to choose and load a level.
 */
#include "framework/first_scene/first_scene.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"

namespace Template::Scripts::FirstScene {

static const airlift::TypeRegistration<FirstScene> registration("FirstScene");

void FirstScene::Describe(airlift::TypeBuilder<FirstScene>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_progression", &FirstScene::_progression);
}

void FirstScene::OnInit() {
  // With no engine the frame rate is left as it is.
  if (airlift::Engine* engine = GetEngine()) engine->GetTime().SetTargetFrameRate(TargetFrameRate);
}

// Start only launches the routine; the level is requested once the routine resumes.
void FirstScene::Start() { StartRoutine(LoadLevelNextFrame()); }

airlift::Routine FirstScene::LoadLevelNextFrame() {
  co_await airlift::NextFrame{};
  if (_progression) {
    _progression->LoadNextSceneFromFirstScene();
  } else {
    // Without it the game would sit on an empty first scene with no word why.
    airlift::Log::Error(Owner().PathName() + ": FirstScene: no SceneProgression under the bootstrap to load a level");
  }
}

}  // namespace Template::Scripts::FirstScene
