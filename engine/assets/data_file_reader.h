#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/load_result.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/field_reader.h"

namespace airlift {

class AssetDatabase;
class TypeInfo;

// Reads one data file (a scene, a template or a data asset) into objects: the FieldReader the
// registered fields read through. It keeps the JSON path for messages, the file's ids, and the
// references to resolve once every object of the file exists. Used by AssetDatabase.
class DataFileReader final : public FieldReader {
 public:
  // Errors go to `sink`, under `file`. Data assets hold no references (`allowReferences`).
  DataFileReader(AssetDatabase& database, std::string file, LoadResult& sink, bool allowReferences);

  // The object `definition` describes, with its components and children, detached; null when
  // it is not an object at all. Broken parts are reported and left out.
  std::unique_ptr<SceneObject> BuildObject(const nlohmann::json& definition);
  // Reads every key of `definition` but "type" into a registered field of `target`.
  void ReadFields(Object& target, const TypeInfo& type, const nlohmann::json& definition);
  // Reports keys of `object` that are not in `known`.
  void CheckKeys(const nlohmann::json& object, std::initializer_list<std::string_view> known);
  // Resolves the references read so far; call once every object of the file exists.
  void ResolveReferences();

  void Error(const std::string& message) override;
  void PushPath(const std::string& step) override { _path.push_back(step); }
  void PopPath() override { _path.pop_back(); }
  void ResolveReference(const std::string& text, const std::string& expected,
                        std::function<Object*(SceneObject&)> pick, std::function<void(Object*)> assign) override;
  void ResolveComponentReference(const std::string& text, const std::string& expected,
                                 std::function<Object*(SceneObject&)> pick, std::function<bool(const Object&)> accepts,
                                 std::function<void(Object*)> assign) override;
  std::shared_ptr<Object> LoadAsset(const std::string& path, const TypeInfo& type) override;
  std::shared_ptr<const ObjectTemplate> LoadTemplate(const std::string& path) override;

  // "objects[2].components[0]._speed"
  std::string CurrentPath() const;
  // Steps ("objects", "[2]", "set", "Hips/Bot.pose") as a path for messages:
  // objects[2].set["Hips/Bot.pose"].
  static std::string JoinPath(const std::vector<std::string>& steps);

 private:
  struct PendingReference {
    std::string text;
    std::string expected;
    std::string where;
    std::function<Object*(SceneObject&)> pick;
    std::function<bool(const Object&)> accepts;  // empty: the field holds an object
    std::function<void(Object*)> assign;
  };
  struct IdEntry {
    SceneObject* object;
    std::string where;
  };

  void ErrorAt(const std::string& where, const std::string& message);
  std::string ReadId(const nlohmann::json& definition, SceneObject& object, bool broken);
  void ReadLayer(const nlohmann::json& value, SceneObject& object);
  void ReadTransform(const nlohmann::json& value, Transform& transform);
  void BuildComponent(SceneObject& owner, const nlohmann::json& definition);
  void ApplyOverrides(SceneObject& root, const ObjectTemplate& source, const nlohmann::json& overrides);
  void Resolve(const PendingReference& reference);

  AssetDatabase& _database;
  std::string _file;
  LoadResult& _sink;
  bool _allowReferences;
  std::vector<std::string> _path;
  std::unordered_map<std::string, IdEntry> _ids;
  // Ids of objects whose template failed: references to them would only repeat that error.
  std::set<std::string, std::less<>> _brokenIds;
  std::vector<PendingReference> _pending;
};

}  // namespace airlift
