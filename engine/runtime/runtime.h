#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/animation/animation_system.h"
#include "engine/assets/asset_database.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/input/scripted_input.h"
#include "engine/physics/physics_system.h"
#include "engine/rope/rope_system.h"
#include "engine/platform/preferences.h"
#include "engine/platform/window.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/ui_system.h"

namespace airlift {

class Renderer;
class RenderSystem;
class SdlInput;

struct RuntimeOptions {
  bool headless = true;
  // Empty: DefaultAssetsRoot().
  std::filesystem::path assetsRoot;
  // Empty: the data directory of ResolveDataDirectory (environment, then the home folder).
  std::optional<std::filesystem::path> dataDir;
  // The input source; null means SDL events in a windowed run, a scripted source otherwise
  // (tests, headless runs, replays).
  InputBackend* input = nullptr;
  uint64_t seed = 1;
  // Windowed runs only. An ES 3.0 context is also asked for when the preference
  // kGlesPreference is 1.
  WindowOptions window;
};

// The preference that makes windowed runs ask for OpenGL ES 3.0 (1) instead of desktop
// OpenGL 3.3 core (0, the default), as --gles does for one run.
inline constexpr const char* kGlesPreference = "graphics.gles";

// The file in the data directory that keeps the UI font's baked atlas between starts.
inline constexpr const char* kFontCacheFile = "font_atlas.bin";

// The assets folder: $AIRLIFT_ASSETS_DIR, else `assets` beside the build tree the executable
// sits in, else `assets` in the working directory, else the source tree it was built from.
std::filesystem::path DefaultAssetsRoot();

// The composition root: an Engine with every system plugged in, for the game, the tools and
// the tests alike. In the frame's order: input, ropes, physics, UI events, animation, tweens, and,
// in windowed runs, rendering into the window. Systems are declared before the engine so that
// they outlive it; the renderer goes before the window that holds its GL context.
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

  // Windowed runs: null when the window or the renderer could not be made (see StartupError).
  Window* GetWindow() const { return _window.get(); }
  RenderSystem* GetRenderSystem() const { return _renderSystem.get(); }
  // Why a windowed runtime has no window or renderer; empty otherwise.
  const std::string& StartupError() const { return _startupError; }

  // Loads the build list's scene `index` (or a scene file) at once. A scene file is a path
  // under the assets folder ("scenes/sandbox.json") or a path to a file inside that folder
  // ("assets/scenes/sandbox.json" from the source tree).
  bool StartScene(int index);
  bool StartScene(const std::string& path);
  // `path` as a path under the assets folder, when it names a file inside it.
  std::string ToAssetPath(const std::string& path) const;

 private:
  void OpenWindow(WindowOptions options);

  ScriptedInput _script;
  std::unique_ptr<AssetDatabase> _assets;
  std::unique_ptr<Window> _window;
  std::unique_ptr<Renderer> _renderer;
  std::unique_ptr<SdlInput> _sdlInput;
  std::unique_ptr<InputPoller> _inputPoller;
  RopeSystem _ropes;
  PhysicsSystem _physics;
  UiSystem _ui;
  AnimationSystem _animation;
  TweenSystem _tweens;
  std::unique_ptr<RenderSystem> _renderSystem;
  std::unique_ptr<EngineSystem> _ropeTubes;
  std::string _startupError;
  std::filesystem::path _dataDir;
  std::unique_ptr<Engine> _engine;
};

}  // namespace airlift
