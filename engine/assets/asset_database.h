#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/load_result.h"
#include "engine/core/object.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

class DataFileReader;
class ObjectTemplate;
class Scene;

// Layer names a scene file may write instead of numbers ("layer": "Rope").
using LayerNames = std::map<std::string, int, std::less<>>;

// The assets folder: reads its JSON files (comments allowed), builds scenes, object templates
// and data assets from them, and caches templates and data assets by path.
//
// Asset paths come from data files, so they are checked before use: relative to the root,
// '/'-separated, no "..", and no link may lead outside the root. A path that breaks a rule is
// refused with an error, never opened.
class AssetDatabase {
 public:
  explicit AssetDatabase(std::filesystem::path root);
  ~AssetDatabase();
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  const std::filesystem::path& Root() const { return _root; }

  // Names for scene files' "layer"; the default knows only "Default" = 0.
  void SetLayerNames(LayerNames names) { _layerNames = std::move(names); }
  const LayerNames& GetLayerNames() const { return _layerNames; }

  // The file `path` names under the root, or nullopt with `reason` ("no such file", "the path
  // leaves the assets folder ('..')").
  std::optional<std::filesystem::path> Resolve(std::string_view path, std::string& reason) const;
  // A parsed JSON file; nullopt (and one error with line and column for bad JSON) on failure.
  std::optional<nlohmann::json> ReadJson(const std::string& path, LoadResult& result) const;

  // Builds the objects of the scene file `path` into `scene` (which should not be running yet:
  // its objects then wake when it runs). Broken parts are left out and reported; an unreadable
  // file leaves the scene empty with one error.
  SceneLoadResult LoadScene(const std::string& path, Scene& scene);
  // Cached by path, errors included: every load that uses a broken template reports its errors.
  std::shared_ptr<const ObjectTemplate> LoadTemplate(const std::string& path, LoadResult& result);
  // A data asset ({"type": "GameConfig", ...fields}) of `type` or a type derived from it.
  std::shared_ptr<Object> LoadAsset(const std::string& path, const TypeInfo& type, LoadResult& result);
  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& path, LoadResult& result);
  // The scene paths of a build list: a list of paths, or {"scenes": [...]}. A listed file that
  // is missing is reported but kept, so that build indices stay as written.
  std::vector<std::string> LoadBuildList(LoadResult& result, const std::string& path = "scenes/build.json");

  // Forgets cached templates and assets (files changed on disk).
  void ClearCache();
  // The paths of the templates and data assets in the cache, sorted: after ClearCache and one
  // scene load, every such file that scene was built from (a broken one included).
  std::vector<std::string> CachedPaths() const;

 private:
  friend class DataFileReader;

  // `reason` is set when the path itself is at fault (reported where the path was written);
  // problems inside the file go to the sink under the file's own name.
  template <class T>
  struct Fetched {
    std::shared_ptr<T> value;
    std::string reason;
  };
  template <class T>
  struct Entry {
    std::shared_ptr<T> value;
    std::string reason;
    LoadResult errors;
  };
  struct JsonFile {
    std::optional<nlohmann::json> json;
    std::string reason;
    std::optional<LoadError> error;
  };

  // Relative, '/'-separated and without ".."; the cache key. Nullopt with `reason` otherwise.
  static std::optional<std::string> Normalize(std::string_view path, std::string& reason);
  JsonFile ReadJsonFile(const std::string& path) const;
  Fetched<const ObjectTemplate> FetchTemplate(const std::string& path, LoadResult& sink);
  Fetched<Object> FetchAsset(const std::string& path, const TypeInfo& type, LoadResult& sink);
  Entry<const ObjectTemplate> BuildTemplate(const std::string& key);
  Entry<Object> BuildAsset(const std::string& key);
  Entry<Object> BuildParsedAsset(const std::string& key, const TypeInfo& type);

  std::filesystem::path _root;
  std::filesystem::path _canonicalRoot;
  LayerNames _layerNames{{"Default", 0}};
  std::unordered_map<std::string, Entry<const ObjectTemplate>> _templates;
  std::unordered_map<std::string, Entry<Object>> _assets;
  // Templates and data assets being built, outermost first: a file that leads back to itself,
  // directly or through others, is refused.
  std::vector<std::string> _building;
  struct Building {
    Building(AssetDatabase& database, const std::string& key) : stack(database._building) { stack.push_back(key); }
    ~Building() { stack.pop_back(); }
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;
    std::vector<std::string>& stack;
  };
  bool IsBuilding(const std::string& key) const;
  // "a.json -> b.json -> a.json", from the first time `key` was entered.
  std::string CycleThrough(const std::string& key) const;
};

template <class T>
std::shared_ptr<T> AssetDatabase::LoadAsset(const std::string& path, LoadResult& result) {
  const TypeInfo* type = TypeRegistry::Instance().Find<T>();
  if (!type) {
    result.Add({path, "", "the asset type is not registered"});
    return nullptr;
  }
  return std::dynamic_pointer_cast<T>(LoadAsset(path, *type, result));
}

}  // namespace airlift
