#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace airlift {

class Engine;
class Scene;

// The build list and the active scene. Loads requested during a frame happen at its end
// (step 10): the old scene is destroyed whole, then the new one is built.
class SceneManager {
 public:
  // Fills `scene` from the file at `path`; false when nothing usable could be built (the
  // loader has logged why). The scene is then run whatever the result, so a broken file still
  // leaves an empty, working scene.
  using Loader = std::function<bool(const std::string& path, Scene& scene)>;

  explicit SceneManager(Engine& engine);
  ~SceneManager();

  void SetBuildList(std::vector<std::string> paths) { _buildList = std::move(paths); }
  const std::vector<std::string>& BuildList() const { return _buildList; }
  void SetLoader(Loader loader) { _loader = std::move(loader); }

  int SceneCount() const { return static_cast<int>(_buildList.size()); }
  // Build index of the active scene; -1 when it is not from the build list or there is none.
  int ActiveSceneIndex() const;
  Scene* ActiveScene() const { return _active.get(); }

  // Requests a load at the end of this frame. An index outside the build list is refused with
  // an error in the log; the active scene stays.
  bool LoadScene(int buildIndex);
  bool LoadScene(const std::string& path);
  // Loads at once (start-up, tools, tests); never call it from inside a frame.
  bool LoadSceneNow(int buildIndex);
  bool LoadSceneNow(const std::string& path);
  // Replaces the active scene with an empty running one (scenes built in code).
  Scene& CreateScene(const std::string& name);

  bool HasPendingLoad() const { return _pending.has_value(); }
  // Step 10 of the frame.
  void ApplyPendingLoad();

 private:
  struct Request {
    std::string path;
    int buildIndex;
  };
  bool Load(const Request& request);
  void ReplaceActive(std::unique_ptr<Scene> next);
  bool CheckIndex(int buildIndex) const;

  Engine& _engine;
  std::vector<std::string> _buildList;
  Loader _loader;
  std::unique_ptr<Scene> _active;
  std::optional<Request> _pending;
};

}  // namespace airlift
