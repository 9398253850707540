/*
 * Adapts an asset database to the scene manager's loader function, which captures the database by
 * reference.
 */
#include "engine/assets/scene_loader.h"

#include "engine/assets/asset_database.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace airlift {

SceneManager::Loader MakeSceneLoader(AssetDatabase& assets) {
  return [&assets](const std::string& path, Scene& scene) {
    const SceneLoadResult result = assets.LoadScene(path, scene);
    for (const LoadError& error : result.errors) Log::Error(error.Text());
    // A file without a name leaves the scene's name alone.
    if (!result.sceneName.empty()) scene.SetName(result.sceneName);
    return result.built;
  };
}

}  // namespace airlift
