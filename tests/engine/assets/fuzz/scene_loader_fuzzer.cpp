// libFuzzer target for the scene and template loader: arbitrary bytes as a file of the
// project's assets folder, loaded as a scene and as a template (which is then instantiated),
// with every component type of the game registered and the real templates beside it. Besides
// the sanitizers it checks what the loader promises: it never throws, an unreadable file leaves
// the scene empty, and every error names a file and says what was wrong.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/object_template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_settings.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace airlift;

// The input's place in the copied assets folder: beside no real file, so that a scene or a
// template that names itself is caught as a cycle like any other.
constexpr const char* kInput = "fuzz/input.json";

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "loader property broken: %s\n", what.c_str());
  std::abort();
}

// A copy of the assets folder, so that the input can be written into it; removed at exit.
struct Assets {
  Assets() {
    fs::copy(AIRLIFT_ASSETS_SOURCE, folder.Path(), fs::copy_options::recursive);
    fs::create_directories(folder.Path() / "fuzz");
    database = std::make_unique<AssetDatabase>(folder.Path());
    std::vector<std::string> errors;
    const PhysicsSettings settings = LoadPhysicsSettings(folder.Path(), errors);
    LayerNames layers;
    for (int i = 0; i < PhysicsSettings::kLayerCount; ++i) {
      const std::string& name = settings.layerNames[static_cast<size_t>(i)];
      if (!name.empty()) layers[name] = i;
    }
    database->SetLayerNames(std::move(layers));
  }

  void Write(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(folder.Path() / kInput, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write the input file");
  }

  testing::TempFolder folder;
  std::unique_ptr<AssetDatabase> database;
};

Assets* assets = nullptr;
Engine* engine = nullptr;

void CheckErrors(const LoadResult& result) {
  for (const LoadError& error : result.errors) {
    if (error.file.empty()) Fail("an error names no file: " + error.Text());
    if (error.message.empty()) Fail("an error says nothing: " + error.Text());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Broken inputs each log errors; thousands of them per second only slow the run.
  Log::SetSink([](LogLevel, std::string_view) {});
  static Assets folder;
  static Engine theEngine;
  assets = &folder;
  engine = &theEngine;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  assets->Write(data, size);
  // The real templates are read again for each input: the input may be one of them, changed.
  assets->database->ClearCache();
  try {
    Scene scene(*engine, "fuzz");
    const SceneLoadResult loaded = assets->database->LoadScene(kInput, scene);
    CheckErrors(loaded);
    if (!loaded.built && !scene.Roots().empty()) Fail("a scene that was not built has objects");
    if (!loaded.built && loaded.Ok()) Fail("a scene that was not built reports no error");

    LoadResult result;
    const std::shared_ptr<const ObjectTemplate> prototype = assets->database->LoadTemplate(kInput, result);
    CheckErrors(result);
    if (prototype) {
      SceneObject& copy = Instantiate(*prototype, scene);
      if (copy.name != prototype->Root().name) Fail("an instance differs from its template");
    }
  } catch (const std::exception& error) {
    Fail(std::string("the loader threw: ") + error.what());
  }
  return 0;
}
