/*
 * Holds one active scene and swaps it for another, either at once or through a request kept until
 * ApplyPendingLoad runs. Both routes meet in Load, which drops the old scene, fills a new one
 * through the installed loader, runs it and tells the engine.
 */
#include "engine/core/scene_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace airlift {
namespace {
// "levels/city.01.json" gives "city.01". Folders are cut first, so a dot in a folder name is not
// taken for an extension.
std::string StemOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}
}  // namespace

SceneManager::SceneManager(Engine& engine) : _engine(engine) {}

SceneManager::~SceneManager() {
  if (_active) _engine.NotifySceneUnloading(*_active);
  _active.reset();
}

int SceneManager::ActiveSceneIndex() const { return _active ? _active->BuildIndex() : -1; }

bool SceneManager::CheckIndex(int buildIndex) const {
  if (buildIndex >= 0 && buildIndex < SceneCount()) return true;
  Log::Error("scene " + std::to_string(buildIndex) + " does not exist: the build list has " +
             std::to_string(SceneCount()) + " scene(s), 0 to " + std::to_string(SceneCount() - 1));
  return false;
}

bool SceneManager::LoadScene(int buildIndex) {
  if (!CheckIndex(buildIndex)) return false;
  // There is one slot, so a later request replaces an earlier one.
  _pending = Request{_buildList[static_cast<size_t>(buildIndex)], buildIndex};
  return true;
}

bool SceneManager::LoadScene(const std::string& path) {
  int index = -1;
  for (size_t i = 0; i < _buildList.size(); ++i) {
    // No break: a path listed twice gets its last index. An unlisted path keeps -1 and is still
    // requested.
    if (_buildList[i] == path) index = static_cast<int>(i);
  }
  _pending = Request{path, index};
  return true;
}

bool SceneManager::LoadSceneNow(int buildIndex) {
  if (!CheckIndex(buildIndex)) return false;
  return Load({_buildList[static_cast<size_t>(buildIndex)], buildIndex});
}

bool SceneManager::LoadSceneNow(const std::string& path) {
  int index = -1;
  for (size_t i = 0; i < _buildList.size(); ++i) {
    if (_buildList[i] == path) index = static_cast<int>(i);
  }
  return Load({path, index});
}

Scene& SceneManager::CreateScene(const std::string& name) {
  ReplaceActive(nullptr);
  _active = std::make_unique<Scene>(_engine, name);
  _active->Run();
  _engine.NotifySceneLoaded(*_active);
  return *_active;
}

void SceneManager::ApplyPendingLoad() {
  if (!_pending) return;
  Request request = std::move(*_pending);
  // Emptied before Load, so a load requested while the new scene starts stays pending for the next
  // call.
  _pending.reset();
  Load(request);
}

void SceneManager::ReplaceActive(std::unique_ptr<Scene> next) {
  if (_active) {
    _engine.NotifySceneUnloading(*_active);
    _active.reset();
  }
  _active = std::move(next);
}

bool SceneManager::Load(const Request& request) {
  // The old scene goes before the new one is constructed, so ActiveScene() is null while the
  // loader runs.
  ReplaceActive(nullptr);
  auto scene = std::make_unique<Scene>(_engine, StemOf(request.path), request.path, request.buildIndex);
  bool ok = true;
  if (_loader) {
    ok = _loader(request.path, *scene);
  } else {
    Log::Error(request.path + ": no scene loader is installed");
    ok = false;
  }
  _active = std::move(scene);
  _active->Run();
  _engine.NotifySceneLoaded(*_active);
  return ok;
}

}  // namespace airlift
