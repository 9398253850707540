#include "engine/runtime/runtime.h"

#include <cstdlib>
#include <unistd.h>

#include "engine/assets/load_result.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/log.h"
#include "engine/input/sdl_input.h"
#include "engine/physics/physics_settings.h"
#include "engine/platform/data_dir.h"
#include "engine/platform/haptics.h"
#include "engine/platform/publisher_kit.h"
#include "engine/render/drawable.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/runtime/rope_tube_drawer.h"

namespace airlift {
namespace {

std::filesystem::path ExecutableDirectory() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

bool HasBuildList(const std::filesystem::path& root) {
  std::error_code ec;
  return std::filesystem::is_regular_file(root / "scenes" / "build.json", ec);
}

}  // namespace

std::filesystem::path DefaultAssetsRoot() {
  if (const char* env = std::getenv("AIRLIFT_ASSETS_DIR"); env && *env) return env;
  // build/<preset>/bin/airlift -> <source>/assets
  if (auto exeDir = ExecutableDirectory(); !exeDir.empty()) {
    const auto besideBuild = exeDir.parent_path().parent_path().parent_path() / "assets";
    if (HasBuildList(besideBuild)) return besideBuild;
  }
  if (HasBuildList("assets")) return std::filesystem::absolute("assets");
  return std::filesystem::path(AIRLIFT_BUILT_SOURCE_DIR) / "assets";
}

Runtime::Runtime(RuntimeOptions options) {
  _engine = std::make_unique<Engine>(EngineOptions{.headless = options.headless, .seed = options.seed});
  _assets = std::make_unique<AssetDatabase>(options.assetsRoot.empty() ? DefaultAssetsRoot() : options.assetsRoot);

  DataDirectoryResult data = ResolveDataDirectory(options.dataDir);
  if (!data.error.empty()) Log::Error(data.error);
  _dataDir = data.path;
  Preferences& prefs = _engine->SetService(std::make_unique<Preferences>(_dataDir));
  // Pointer positions map to UI and world through the screen size; headless runs keep the
  // portrait default, a window replaces it with its drawable size.
  _engine->SetService(std::make_unique<Screen>());
  _engine->SetService(std::make_unique<PublisherKit>(_dataDir));
  // Headless runs count pulses only: tests observe them without touching a gamepad.
  _engine->SetService(options.headless ? std::make_unique<Haptics>() : Haptics::WithGamepads());

  std::vector<std::string> physicsErrors;
  auto settings = std::make_unique<PhysicsSettings>(LoadPhysicsSettings(_assets->Root(), physicsErrors));
  for (const std::string& error : physicsErrors) Log::Error(error);
  LayerNames layers;
  for (int i = 0; i < PhysicsSettings::kLayerCount; ++i) {
    if (!settings->layerNames[static_cast<size_t>(i)].empty()) layers[settings->layerNames[static_cast<size_t>(i)]] = i;
  }
  if (!layers.empty()) _assets->SetLayerNames(std::move(layers));
  _engine->SetService(std::move(settings));

  if (!options.headless) {
    WindowOptions window = options.window;
    if (prefs.GetInt(kGlesPreference, 0) == 1) window.gles = true;
    OpenWindow(window);
  }
  InputBackend* input = options.input;
  if (!input && _window) {
    Window* window = _window.get();
    _sdlInput = std::make_unique<SdlInput>(window->Handle(), [window] { window->PumpEvents(); });
    SdlInput* sdl = _sdlInput.get();
    window->SetEventHandler([sdl](const SDL_Event& event) { sdl->Queue(event); });
    input = sdl;
  }
  _inputPoller = std::make_unique<InputPoller>(*_engine, input ? *input : _script);

  // The order of the systems is the order of their hooks within each step of the frame:
  // animation advances before tweens, so a tween started by an animation event runs this frame;
  // the ropes step (with the bodies, when coupled) before physics sends the step's callbacks.
  _engine->AddSystem(*_inputPoller);
  _engine->AddSystem(_ropes);
  _engine->AddSystem(_physics);
  _engine->AddSystem(_ui);
  _engine->AddSystem(_animation);
  _engine->AddSystem(_tweens);
  if (_renderer) {
    _renderSystem = std::make_unique<RenderSystem>(*_engine, *_window, *_renderer);
    _engine->AddSystem(*_renderSystem);
    _ropeTubes = std::make_unique<RopeTubeDrawer>();
    _engine->AddSystem(*_ropeTubes);
  }

  LoadResult buildErrors;
  _engine->Scenes().SetBuildList(_assets->LoadBuildList(buildErrors));
  for (const LoadError& error : buildErrors.errors) Log::Error(error.Text());
  _engine->Scenes().SetLoader(MakeSceneLoader(*_assets));
}

void Runtime::OpenWindow(WindowOptions options) {
  std::string error;
  _window = Window::Create(options, &error);
  if (!_window) {
    _startupError = error;
    return;
  }
  RendererOptions rendererOptions;
  rendererOptions.gles = _window->IsGles();
  rendererOptions.present = !_window->IsOffscreen();
  if (!_dataDir.empty()) rendererOptions.fontCacheFile = _dataDir / kFontCacheFile;
  _renderer = Renderer::Create(rendererOptions, &error);
  if (!_renderer) {
    _startupError = "the renderer could not start on " + _window->ContextDescription() + ": " + error;
    _window.reset();
  }
}

Runtime::~Runtime() {
  // Scenes go while every system still exists; the renderer before its GL context.
  _engine.reset();
  _renderSystem.reset();
  _renderer.reset();
  _window.reset();
}

bool Runtime::StartScene(int index) { return _engine->Scenes().LoadSceneNow(index); }
std::string Runtime::ToAssetPath(const std::string& path) const {
  std::string reason;
  if (_assets->Resolve(path, reason)) return path;
  // A file named from the working directory ("assets/scenes/sandbox.json") that lies inside
  // the assets folder: its path below the folder. Anything else is left for the asset
  // database to refuse with its reason.
  std::error_code ec;
  const std::filesystem::path file = std::filesystem::weakly_canonical(path, ec);
  if (ec || !std::filesystem::is_regular_file(file, ec)) return path;
  const std::filesystem::path root = std::filesystem::weakly_canonical(_assets->Root(), ec);
  if (ec) return path;
  const std::filesystem::path relative = file.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return path;
  return relative.generic_string();
}

bool Runtime::StartScene(const std::string& path) { return _engine->Scenes().LoadSceneNow(ToAssetPath(path)); }

}  // namespace airlift
