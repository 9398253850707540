#include "engine/runtime/runtime.h"

#include <cstdlib>
#include <unistd.h>

#include "engine/assets/load_result.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/log.h"
#include "engine/platform/data_dir.h"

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
  _engine->SetService(std::make_unique<Preferences>(_dataDir));

  _inputPoller = std::make_unique<InputPoller>(*_engine, options.input ? *options.input : _script);
  _engine->AddSystem(*_inputPoller);

  LoadResult buildErrors;
  _engine->Scenes().SetBuildList(_assets->LoadBuildList(buildErrors));
  for (const LoadError& error : buildErrors.errors) Log::Error(error.Text());
  _engine->Scenes().SetLoader(MakeSceneLoader(*_assets));
}

Runtime::~Runtime() {
  // Scenes go while every system still exists.
  _engine.reset();
}

bool Runtime::StartScene(int index) { return _engine->Scenes().LoadSceneNow(index); }
bool Runtime::StartScene(const std::string& path) { return _engine->Scenes().LoadSceneNow(path); }

}  // namespace airlift
