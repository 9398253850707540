#include "engine/runtime/scene_watch.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/load_result.h"
#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/gui.h"
#include "engine/runtime/runtime.h"

namespace airlift {
namespace {

constexpr const char* kLabelObject = "Scene Watch Error";

// The load errors of the last reload, drawn over the scene every frame it stays.
class WatchErrorLabel final : public Behaviour {
 public:
  std::vector<std::string> lines;

  void OnGui() override {
    Engine* engine = GetEngine();
    Gui* gui = engine ? engine->FindService<Gui>() : nullptr;
    if (!gui) return;
    constexpr float kFont = 18.0f;
    constexpr float kLine = 22.0f;
    // Lines wrap to the screen's width (a character is about half the font size wide).
    const Screen* screen = engine->FindService<Screen>();
    const float width = screen ? static_cast<float>(screen->size.x) : 540.0f;
    const size_t columns = std::max<size_t>(20, static_cast<size_t>((width - 24.0f) / (kFont * 0.56f)));
    std::vector<std::string> wrapped;
    for (const std::string& line : lines) {
      for (size_t at = 0; at < line.size(); at += columns) wrapped.push_back(line.substr(at, columns));
    }
    // From the bottom of the screen up, the first line highest.
    float y = 12.0f + kLine * static_cast<float>(wrapped.size() - 1);
    for (const std::string& line : wrapped) {
      gui->Label({12.0f, y}, line, kFont, Color{1.0f, 0.3f, 0.25f, 1.0f});
      y -= kLine;
    }
  }
};

}  // namespace

SceneWatch::SceneWatch(Runtime& runtime, std::string path, int buildIndex)
    : _runtime(runtime), _path(std::move(path)), _buildIndex(buildIndex) {
  // What the running scene was built from: the cache holds it when nothing else was loaded
  // since; a fresh load into a scratch scene makes sure.
  _runtime.Assets().ClearCache();
  Scene scratch(_runtime.GetEngine(), _path, _path);
  _runtime.Assets().LoadScene(_path, scratch);
  TakeStamps();
}

SceneWatch::Stamp SceneWatch::StampOf(const std::string& file) const {
  Stamp stamp;
  std::string reason;
  const std::optional<std::filesystem::path> resolved = _runtime.Assets().Resolve(file, reason);
  if (!resolved) return stamp;
  std::ifstream in(*resolved, std::ios::binary);
  if (!in) return stamp;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  stamp.exists = true;
  stamp.contents = std::hash<std::string>{}(text);
  return stamp;
}

void SceneWatch::TakeStamps() {
  _files = _runtime.Assets().CachedPaths();
  _files.insert(_files.begin(), _path);
  _stamps.clear();
  for (const std::string& file : _files) _stamps[file] = StampOf(file);
}

bool SceneWatch::Check() {
  bool changed = false;
  for (const std::string& file : _files) {
    if (!(StampOf(file) == _stamps[file])) changed = true;
  }
  if (!changed) return false;

  // A trial build first, into a scene that never runs: the running one is replaced only by a
  // scene that loads without an error.
  _runtime.Assets().ClearCache();
  SceneLoadResult trial;
  {
    Scene scratch(_runtime.GetEngine(), _path, _path);
    trial = _runtime.Assets().LoadScene(_path, scratch);
  }
  // Whatever happens, the files are those of this attempt: a template added by the edit is
  // watched from now on, and a broken file is tried again only once it changes again.
  TakeStamps();
  if (!trial.built || !trial.Ok()) {
    _lastError = trial.errors.empty() ? _path + ": the scene could not be built" : trial.Text();
    Log::Error("airlift --watch: " + _path + " did not load; the last good scene stays:\n" + _lastError);
    ShowError();
    return false;
  }

  Engine& engine = _runtime.GetEngine();
  std::optional<std::pair<glm::vec3, glm::quat>> view;
  if (const Scene* scene = engine.ActiveScene()) {
    if (const Camera* camera = Camera::Main(*scene)) {
      view = {camera->GetTransform().Position(), camera->GetTransform().Rotation()};
    }
  }
  const bool loaded = _buildIndex >= 0 ? engine.Scenes().LoadSceneNow(_buildIndex) : engine.Scenes().LoadSceneNow(_path);
  if (!loaded) {
    _lastError = _path + ": the scene could not be loaded";
    Log::Error("airlift --watch: " + _lastError);
    return false;
  }
  if (const Scene* scene = engine.ActiveScene(); scene && view) {
    if (Camera* camera = Camera::Main(*scene)) {
      camera->GetTransform().SetPosition(view->first);
      camera->GetTransform().SetRotation(view->second);
    }
  }
  _lastError.clear();
  Log::Info("airlift --watch: reloaded " + _path);
  return true;
}

void SceneWatch::ShowError() {
  Scene* scene = _runtime.GetEngine().ActiveScene();
  if (!scene) return;
  WatchErrorLabel* label = scene->FindObjectOfType<WatchErrorLabel>(true);
  if (!label) label = &scene->CreateObject(kLabelObject).AddComponent<WatchErrorLabel>();
  label->lines.clear();
  label->lines.push_back("Not reloaded: " + _path);
  size_t start = 0;
  while (start <= _lastError.size()) {
    const size_t end = _lastError.find('\n', start);
    const std::string line = _lastError.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty()) label->lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

}  // namespace airlift
