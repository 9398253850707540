#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/preferences.h"

namespace airlift {

struct RuntimeOptions {
  bool headless = true;
  // Empty: DefaultAssetsRoot().
  std::filesystem::path assetsRoot;
  // Empty: the data directory of ResolveDataDirectory (environment, then the home folder).
  std::optional<std::filesystem::path> dataDir;
  // The input source; null means a scripted one (tests, headless runs, replays).
  InputBackend* input = nullptr;
  uint64_t seed = 1;
};

// The assets folder: $AIRLIFT_ASSETS_DIR, else `assets` beside the build tree the executable
// sits in, else `assets` in the working directory, else the source tree it was built from.
std::filesystem::path DefaultAssetsRoot();

// The composition root: an Engine with every system plugged in, for the game, the tools and
// the tests alike. Systems are declared before the engine so that they outlive it.
class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Engine& GetEngine() { return *_engine; }
  AssetDatabase& Assets() { return *_assets; }
  Preferences& Prefs() { return *_engine->FindService<Preferences>(); }
  // The scripted input source, when no other backend was given.
  ScriptedInput& Script() { return _script; }
  const std::filesystem::path& DataDir() const { return _dataDir; }

  // Loads the build list's scene `index` (or a scene file) at once.
  bool StartScene(int index);
  bool StartScene(const std::string& path);

 private:
  ScriptedInput _script;
  std::unique_ptr<AssetDatabase> _assets;
  std::unique_ptr<InputPoller> _inputPoller;
  std::filesystem::path _dataDir;
  std::unique_ptr<Engine> _engine;
};

}  // namespace airlift
