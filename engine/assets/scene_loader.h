#pragma once

#include "engine/core/scene_manager.h"

namespace airlift {

class AssetDatabase;

// The scene manager's loader over `assets` (which must outlive it): builds the scene file and
// writes each load error to the log. It answers false only when the file could not be read
// at all; a scene with broken parts still loads with the rest.
SceneManager::Loader MakeSceneLoader(AssetDatabase& assets);

}  // namespace airlift
