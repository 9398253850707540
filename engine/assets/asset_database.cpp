/*
 * Turns paths written in data files into parsed JSON, scenes, templates and data assets. A path
 * goes through Normalize for its cache key and through Resolve for the real file; a DataFileReader
 * then builds objects from the parsed JSON and calls back into FetchTemplate or FetchAsset for the
 * files it names. That recursion shares the _building stack, which stops cycles. Built results,
 * failed ones too, stay in the two caches with their errors until ClearCache. A fault in the path
 * comes back as a reason for the caller to report, while faults inside a file are recorded under
 * that file.
 */
#include "engine/assets/asset_database.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/assets/data_file_reader.h"
#include "engine/assets/object_template.h"
#include "engine/core/scene.h"
#include "engine/reflect/data_asset.h"

namespace airlift {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Line and column (from 1) of the character at byte `offset`.
std::pair<size_t, size_t> LineAndColumn(const std::string& text, size_t offset) {
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < std::min(offset, text.size()); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

// The library's message without its prefix and position ("syntax error while parsing ...").
std::string ParseErrorDetail(const std::string& what) {
  const size_t at = what.find("parse error");
  const size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
  return colon == std::string::npos ? what : what.substr(colon + 2);
}

// The library's message without its "[json.exception.out_of_range.406] " prefix.
std::string ExceptionDetail(const std::string& what) {
  const size_t end = what.find("] ");
  return what.starts_with("[json.exception.") && end != std::string::npos ? what.substr(end + 2) : what;
}

// Compares whole path steps, not characters: /data/assets2/x isn't inside /data/assets, though the
// text begins alike. An empty root would contain everything, so Resolve has to rule that out
// first.
bool IsInside(const fs::path& path, const fs::path& root) {
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return r == root.end();
}

}  // namespace

AssetDatabase::AssetDatabase(fs::path root) : _root(std::move(root)) {
  std::error_code ec;
  _canonicalRoot = fs::canonical(_root, ec);
  if (ec) _canonicalRoot.clear();  // every path then reads as missing
}

AssetDatabase::~AssetDatabase() = default;

// Checks the text alone, without touching the disk, so a path to a missing file still gets a key.
// Equal spellings share one key: "ui/./a.json" and "ui//a.json" both give "ui/a.json".
std::optional<std::string> AssetDatabase::Normalize(std::string_view path, std::string& reason) {
  if (path.empty()) {
    reason = "the path is empty";
    return std::nullopt;
  }
  if (path.find('\0') != std::string_view::npos) {
    reason = "the path holds a NUL character";
    return std::nullopt;
  }
  if (path.find('\\') != std::string_view::npos) {
    reason = "the path uses '\\' (asset paths use '/')";
    return std::nullopt;
  }
  if (path.front() == '/') {
    reason = "the path is absolute (asset paths are relative to the assets folder)";
    return std::nullopt;
  }
  const fs::path relative(path);
  // The steps are searched before normalizing, because lexically_normal would fold "a/../b.json"
  // into "b.json" and hide the "..".
  for (const fs::path& step : relative) {
    if (step == "..") {
      reason = "the path leaves the assets folder ('..')";
      return std::nullopt;
    }
  }
  std::string normal = relative.lexically_normal().generic_string();
  if (normal.empty() || normal == "." || normal.back() == '/') {
    reason = "the path names a folder, not a file";
    return std::nullopt;
  }
  return normal;
}

std::optional<fs::path> AssetDatabase::Resolve(std::string_view path, std::string& reason) const {
  const std::optional<std::string> normal = Normalize(path, reason);
  if (!normal) return std::nullopt;
  std::error_code ec;
  const fs::path file = fs::canonical(_root / *normal, ec);
  // canonical() fails for a file that doesn't exist. The empty root must be refused before
  // IsInside, which would accept any file for it.
  if (ec || _canonicalRoot.empty()) {
    reason = "no such file";
    return std::nullopt;
  }
  // Links are followed by canonical(): where they lead must still be inside the root.
  if (!IsInside(file, _canonicalRoot)) {
    reason = "the path leads outside the assets folder (through a link)";
    return std::nullopt;
  }
  if (!fs::is_regular_file(file, ec)) {
    reason = "not a file";
    return std::nullopt;
  }
  return file;
}

// Exactly one of the three members is filled on return: json on success, reason when the file
// can't be found or read, error when its text isn't valid JSON.
AssetDatabase::JsonFile AssetDatabase::ReadJsonFile(const std::string& path) const {
  JsonFile out;
  const std::optional<fs::path> file = Resolve(path, out.reason);
  if (!file) return out;
  std::ifstream in(*file, std::ios::binary);
  if (!in) {
    out.reason = "the file cannot be opened";
    return out;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    out.reason = "the file cannot be read";
    return out;
  }
  try {
    out.json = json::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    // `byte` counts from 1 and names the character the parser stopped at (the end of the
    // unexpected token).
    const auto [line, column] = LineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0);
    out.error = LoadError{path, "",
                          "invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
                              ParseErrorDetail(e.what())};
  } catch (const json::exception& e) {
    // A number beyond a double ("1e999"): the library names it but not where it is.
    out.error = LoadError{path, "", "invalid JSON: " + ExceptionDetail(e.what())};
  }
  return out;
}

std::optional<json> AssetDatabase::ReadJson(const std::string& path, LoadResult& result) const {
  JsonFile file = ReadJsonFile(path);
  if (file.error) result.Add(*file.error);
  if (!file.reason.empty()) result.Add({path, "", "cannot load: " + file.reason});
  return std::move(file.json);
}

// The result counts as built once the top level is an object; later faults drop single parts and
// don't stop the load. Objects gather in a local list and enter the scene last.
SceneLoadResult AssetDatabase::LoadScene(const std::string& path, Scene& scene) {
  SceneLoadResult result;
  const std::optional<json> root = ReadJson(path, result);
  if (!root) return result;
  DataFileReader reader(*this, path, result, /*allowReferences=*/true);
  if (!root->is_object()) {
    reader.Error("expected an object with \"name\" and \"objects\", found " + JsonTypeName(*root));
    return result;
  }
  result.built = true;
  reader.CheckKeys(*root, {"name", "objects"});
  if (auto it = root->find("name"); it != root->end()) {
    FieldPath at(reader, "name");
    FieldCodec<std::string>::Read(*it, result.sceneName, reader);
  }
  std::vector<std::unique_ptr<SceneObject>> roots;
  auto objects = root->find("objects");
  if (objects == root->end()) {
    reader.Error("missing \"objects\" (the list of root objects)");
  } else {
    FieldPath at(reader, "objects");
    if (!objects->is_array()) {
      reader.Error("expected a list of objects, found " + JsonTypeName(*objects));
    } else {
      for (size_t i = 0; i < objects->size(); ++i) {
        FieldPath index(reader, "[" + std::to_string(i) + "]");
        if (auto object = reader.BuildObject((*objects)[i])) roots.push_back(std::move(object));
      }
    }
  }
  // Every object exists now, in its final place below its root: references can be resolved,
  // and the objects wake (when the scene runs) with them filled.
  reader.ResolveReferences();
  for (auto& object : roots) scene.Adopt(std::move(object));
  return result;
}

// No data file named this path, so the reason is reported under the path itself; DataFileReader
// reports the same reason at the field that wrote it.
std::shared_ptr<const ObjectTemplate> AssetDatabase::LoadTemplate(const std::string& path, LoadResult& result) {
  auto fetched = FetchTemplate(path, result);
  if (!fetched.reason.empty()) result.Add({path, "", "cannot load: " + fetched.reason});
  return fetched.value;
}

std::shared_ptr<Object> AssetDatabase::LoadAsset(const std::string& path, const TypeInfo& type, LoadResult& result) {
  auto fetched = FetchAsset(path, type, result);
  if (!fetched.reason.empty()) result.Add({path, "", "cannot load: " + fetched.reason});
  return fetched.value;
}

// Looks up the normalized key and builds on the first request. The caller's sink gets the entry's
// errors on a cache hit as well. A null value with an empty reason means that those errors already
// tell why.
AssetDatabase::Fetched<const ObjectTemplate> AssetDatabase::FetchTemplate(const std::string& path, LoadResult& sink) {
  std::string reason;
  const std::optional<std::string> key = Normalize(path, reason);
  if (!key) return {nullptr, reason};
  if (IsBuilding(*key)) return {nullptr, "the template includes itself (" + CycleThrough(*key) + ")"};
  auto it = _templates.find(*key);
  // BuildTemplate may load nested templates and so insert into the same map. The entry is added
  // after it returns, and the iterator is taken from emplace, since a rehash would spoil an older
  // one.
  if (it == _templates.end()) it = _templates.emplace(*key, BuildTemplate(*key)).first;
  sink.Add(it->second.errors.errors);
  return {it->second.value, it->second.reason};
}

AssetDatabase::Entry<const ObjectTemplate> AssetDatabase::BuildTemplate(const std::string& key) {
  Entry<const ObjectTemplate> entry;
  JsonFile file = ReadJsonFile(key);
  if (file.error) entry.errors.Add(*file.error);
  entry.reason = file.reason;
  if (!file.json) return entry;
  // Errors go into the entry, not to the caller, so they are cached with the template; those of
  // nested templates and assets arrive there too.
  DataFileReader reader(*this, key, entry.errors, /*allowReferences=*/true);
  if (!file.json->is_object()) {
    reader.Error("expected an object (the template's root object), found " + JsonTypeName(*file.json));
    return entry;
  }
  std::unique_ptr<SceneObject> prototype;
  {
    Building building(*this, key);
    prototype = reader.BuildObject(*file.json);
  }
  // The template's ids are its own: its references resolve inside it, here, once.
  reader.ResolveReferences();
  entry.value = std::make_shared<const ObjectTemplate>(key, std::move(prototype));
  return entry;
}

AssetDatabase::Fetched<Object> AssetDatabase::FetchAsset(const std::string& path, const TypeInfo& type,
                                                         LoadResult& sink) {
  std::string reason;
  const std::optional<std::string> key = Normalize(path, reason);
  if (!key) return {nullptr, reason};
  // An asset is cached only once built, so one that leads back to itself would recurse forever.
  if (IsBuilding(*key)) return {nullptr, "the data asset refers to itself (" + CycleThrough(*key) + ")"};
  auto it = _assets.find(*key);
  if (it == _assets.end()) {
    it = _assets.emplace(*key, type.Parser() ? BuildParsedAsset(*key, type) : BuildAsset(*key)).first;
  }
  const Entry<Object>& entry = it->second;
  sink.Add(entry.errors.errors);
  if (!entry.value) return {nullptr, entry.reason};
  // The cache is keyed by path alone, so the type is checked on every request that finds a value:
  // an asset first loaded as one type may later be asked for as another.
  const TypeInfo* held = TypeRegistry::Instance().Find(*entry.value);
  if (!held || !held->IsA(type)) {
    return {nullptr, "it holds a " + (held ? held->Name() : std::string("?")) + ", expected a " + type.Name()};
  }
  return {entry.value, {}};
}

AssetDatabase::Entry<Object> AssetDatabase::BuildAsset(const std::string& key) {
  Entry<Object> entry;
  JsonFile file = ReadJsonFile(key);
  if (file.error) entry.errors.Add(*file.error);
  entry.reason = file.reason;
  if (!file.json) return entry;
  DataFileReader reader(*this, key, entry.errors, /*allowReferences=*/false);
  if (!file.json->is_object()) {
    reader.Error("expected an object {\"type\": ..., fields}, found " + JsonTypeName(*file.json));
    return entry;
  }
  auto typeIt = file.json->find("type");
  if (typeIt == file.json->end() || !typeIt->is_string()) {
    reader.Error("missing \"type\" (the data asset's type name)");
    return entry;
  }
  std::unique_ptr<Object> created;
  {
    FieldPath at(reader, "type");
    const std::string name = typeIt->get<std::string>();
    const TypeInfo* type = TypeRegistry::Instance().Find(name);
    if (!type) {
      reader.Error("unknown data asset type '" + name + "'");
      return entry;
    }
    // For a type of another kind, created stays null, and a dynamic_cast of null is null. The one
    // test below thus covers a wrong kind, a Create that gives nothing and an object that isn't a
    // DataAsset.
    if (type->Kind() == TypeKind::Asset) created = type->Create();
    if (!dynamic_cast<DataAsset*>(created.get())) {
      reader.Error("'" + name + "' is not a data asset type that can be created");
      return entry;
    }
  }
  auto& asset = dynamic_cast<DataAsset&>(*created);
  asset.assetPath = key;
  {
    // A field can name another data asset, which is fetched while this key is on the stack; that
    // is how a loop through several files is noticed.
    Building building(*this, key);
    reader.ReadFields(asset, *TypeRegistry::Instance().Find(asset), *file.json);
  }
  entry.value = std::shared_ptr<Object>(std::move(created));
  return entry;
}

AssetDatabase::Entry<Object> AssetDatabase::BuildParsedAsset(const std::string& key, const TypeInfo& type) {
  Entry<Object> entry;
  const std::optional<fs::path> file = Resolve(key, entry.reason);
  if (!file) return entry;
  std::ifstream in(*file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    entry.reason = "the file cannot be read";
    return entry;
  }
  std::vector<std::string> errors;
  entry.value = type.Parser()(text, key, errors);
  // The parser names the file itself; keep the rest as the message.
  const std::string prefix = key + ": ";
  // For the key "ui/a.txt" the error "ui/a.txt: bad size" is stored as "bad size". rfind with
  // position 0 matches only at the start.
  for (const std::string& error : errors) {
    entry.errors.Add({key, "", error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error});
  }
  if (auto* asset = dynamic_cast<DataAsset*>(entry.value.get())) asset->assetPath = key;
  return entry;
}

std::vector<std::string> AssetDatabase::LoadBuildList(LoadResult& result, const std::string& path) {
  std::vector<std::string> scenes;
  const std::optional<json> root = ReadJson(path, result);
  if (!root) return scenes;
  DataFileReader reader(*this, path, result, /*allowReferences=*/false);
  const json* list = &*root;
  // Held in an optional so that the "scenes" step lasts through the loop below, but exists only
  // for the object form: errors then read scenes[1], and [1] for a bare list.
  std::optional<FieldPath> at;
  if (root->is_object()) {
    reader.CheckKeys(*root, {"scenes"});
    auto it = root->find("scenes");
    if (it == root->end()) {
      reader.Error("missing \"scenes\" (the list of scene paths)");
      return scenes;
    }
    list = &*it;
    at.emplace(reader, "scenes");
  }
  if (!list->is_array()) {
    reader.Error("expected a list of scene paths, found " + JsonTypeName(*list));
    return scenes;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    FieldPath index(reader, "[" + std::to_string(i) + "]");
    const json& entry = (*list)[i];
    if (!entry.is_string()) {
      reader.Error("expected a scene path, found " + JsonTypeName(entry));
      continue;
    }
    std::string reason;
    if (!Resolve(entry.get<std::string>(), reason)) {
      reader.Error("cannot load '" + entry.get<std::string>() + "': " + reason);
    }
    scenes.push_back(entry.get<std::string>());
  }
  return scenes;
}

bool AssetDatabase::IsBuilding(const std::string& key) const {
  return std::find(_building.begin(), _building.end(), key) != _building.end();
}

std::string AssetDatabase::CycleThrough(const std::string& key) const {
  std::string chain;
  // With main, a and b on the stack and a asked for again, the chain is "a -> b -> a"; main isn't
  // part of the loop and is left out.
  for (auto it = std::find(_building.begin(), _building.end(), key); it != _building.end(); ++it) chain += *it + " -> ";
  return chain + key;
}

// Drops only the cache's share: templates and assets still held elsewhere live on, and the next
// load builds new ones beside them.
void AssetDatabase::ClearCache() {
  _templates.clear();
  _assets.clear();
}

std::vector<std::string> AssetDatabase::CachedPaths() const {
  std::vector<std::string> paths;
  for (const auto& entry : _templates) paths.push_back(entry.first);
  for (const auto& entry : _assets) paths.push_back(entry.first);
  // One path can sit in both maps, and unique() drops only neighbours, so sorting must come first.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

}  // namespace airlift
