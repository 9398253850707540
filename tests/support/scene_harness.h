#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/runtime/runtime.h"
#include "tests/support/temp_folder.h"

namespace airlift::testing {

struct HarnessOptions {
  // Empty: the project's assets folder.
  std::filesystem::path assetsRoot;
  uint64_t seed = 1;
  // Null: the harness's scripted pointer (Press, Drag...). Another source, such as a replay,
  // drives the game instead, and the scripted moves do nothing.
  InputBackend* input = nullptr;
};

// A headless game for tests: the real runtime with scripted input, the project's assets and a
// fresh data directory of its own (removed afterwards). Frames are exactly 1/60 s.
class SceneHarness {
 public:
  explicit SceneHarness(HarnessOptions options = {});
  ~SceneHarness();
  SceneHarness(const SceneHarness&) = delete;
  SceneHarness& operator=(const SceneHarness&) = delete;

  Runtime& GetRuntime() { return *_runtime; }
  Engine& GetEngine() { return _runtime->GetEngine(); }
  Scene& ActiveScene() { return *GetEngine().ActiveScene(); }
  const std::filesystem::path& DataDir() const { return _dataDir; }
  // Everything the log said since the harness was made.
  LogCapture& Log() { return _log; }

  // Loads a scene file (path under the assets folder) or a build index at once; false when it
  // could not be read. Load errors are in Log().
  bool Load(const std::string& path);
  bool Load(int buildIndex);
  // An empty running scene to build in code.
  Scene& NewScene(const std::string& name = "test");

  void Step(int frames = 1);
  void StepSeconds(double seconds);
  // Steps until `done` holds (checked after each frame); false when maxFrames ran out.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 600);

  // Pointer in pixels from the bottom-left corner. Each call is one frame's event; Drag moves
  // in `frames` even steps, a frame each.
  void Press(glm::vec2 position);
  void Drag(glm::vec2 to, int frames = 10);
  void Release();
  // Moves the pointer without pressing (one frame).
  void MoveTo(glm::vec2 position);
  void Tap(glm::vec2 position);
  // A second finger while the primary pointer is held (one frame each): its press comes while
  // the primary is down, its release after the primary's. The primary pointer stays put.
  void PressSecondPointer(glm::vec2 position);
  void ReleaseSecondPointer(glm::vec2 position);
  void Key(airlift::Key key);

  SceneObject* Find(std::string_view path) { return ActiveScene().Find(path); }
  template <class T>
  T* Find() {
    return ActiveScene().FindObjectOfType<T>();
  }
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) {
    return ActiveScene().FindObjectsOfType<T>(includeInactive);
  }

 private:
  LogCapture _log;
  TempFolder _dataFolder;
  std::filesystem::path _dataDir;
  std::unique_ptr<Runtime> _runtime;
  glm::vec2 _pointer{0.0f};
};

}  // namespace airlift::testing
