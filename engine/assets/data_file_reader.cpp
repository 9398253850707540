/*
 * Builds scene objects, components and data asset fields from parsed JSON, collecting faults in
 * one sink instead of stopping at the first. BuildObject recurses through children, and
 * BuildComponent and ReadFields hand values to the field's own read function, which may call back
 * to load an asset or queue a reference. References are queued because their target may stand
 * later in the file: ResolveReferences has to run after all objects are built and while they still
 * live, using the ids gathered on the way. The current path, joined from the open steps, gives
 * errors their place.
 */
#include "engine/assets/data_file_reader.h"

#include <algorithm>
#include <utility>

#include "engine/assets/asset_database.h"
#include "engine/assets/instantiate.h"
#include "engine/assets/object_path.h"
#include "engine/assets/object_template.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

using nlohmann::json;

constexpr int kLayerCount = 32;

// Spelled-out ASCII ranges don't depend on the locale, as isalnum would. An empty key isn't plain
// and so shows up as [""] in a path.
bool IsPlainKey(std::string_view step) {
  return !step.empty() && std::all_of(step.begin(), step.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

std::string KnownFields(const TypeInfo& type) {
  std::vector<std::string> names;
  type.ForEachField([&](const FieldInfo& f) { names.push_back(f.name); });
  return names.empty() ? " (it has no fields)" : " (fields: " + JoinNames(names) + ")";
}

}  // namespace

DataFileReader::DataFileReader(AssetDatabase& database, std::string file, LoadResult& sink, bool allowReferences)
    : _database(database), _file(std::move(file)), _sink(sink), _allowReferences(allowReferences) {}

std::string DataFileReader::CurrentPath() const { return JoinPath(_path); }

// The steps objects, [2], set, Rope.length give objects[2].set["Rope.length"]: a list index is
// added as it is, a plain key after a dot, and another key in quotes so that its own dots don't
// look like steps.
std::string DataFileReader::JoinPath(const std::vector<std::string>& steps) {
  std::string text;
  for (const std::string& step : steps) {
    if (!step.empty() && step.front() == '[') {
      text += step;
    } else if (IsPlainKey(step)) {
      text += (text.empty() ? "" : ".") + step;
    } else {
      text += "[" + json(step).dump() + "]";
    }
  }
  return text;
}

void DataFileReader::Error(const std::string& message) { ErrorAt(CurrentPath(), message); }

// Takes the place as text because references are resolved after the steps that led to them have
// been closed.
void DataFileReader::ErrorAt(const std::string& where, const std::string& message) {
  _sink.Add(LoadError{_file, where, message});
}

void DataFileReader::CheckKeys(const json& object, std::initializer_list<std::string_view> known) {
  for (const auto& item : object.items()) {
    if (std::find(known.begin(), known.end(), item.key()) != known.end()) continue;
    std::string expected;
    for (std::string_view k : known) expected += std::string(expected.empty() ? "" : ", ") + std::string(k);
    Error("unknown key '" + item.key() + "' (expected " + expected + ")");
  }
}

// Returns null only when the definition isn't an object; other faults are reported and the object
// is kept. The order of steps matters: the template's copy comes first, the id before the name
// that may default to it, and "set" before components and children, so overrides reach only what
// the template brought.
std::unique_ptr<SceneObject> DataFileReader::BuildObject(const json& definition) {
  if (!definition.is_object()) {
    Error("expected an object, found " + JsonTypeName(definition));
    return nullptr;
  }
  CheckKeys(definition,
            {"id", "name", "tag", "layer", "active", "transform", "components", "children", "template", "set"});

  std::shared_ptr<const ObjectTemplate> source;
  bool broken = false;
  if (auto it = definition.find("template"); it != definition.end()) {
    FieldPath at(*this, "template");
    if (it->is_string()) {
      source = LoadTemplate(it->get<std::string>());
    } else {
      Error("expected a template path, found " + JsonTypeName(*it));
    }
    // True when a template was asked for but couldn't be had. The object is still built, and the
    // flag keeps follow-up errors about its id and its "set" from piling onto the first one.
    broken = !source;
  }
  // An instance starts as a copy of the template's prototype; its own keys override the root's.
  std::unique_ptr<SceneObject> object = source ? CloneTree(source->Root()) : std::make_unique<SceneObject>();
  const std::string id = ReadId(definition, *object, broken);

  if (auto it = definition.find("name"); it != definition.end()) {
    FieldPath at(*this, "name");
    FieldCodec<std::string>::Read(*it, object->name, *this);
  } else if (!source) {
    // An instance without a name of its own keeps the one copied from the template; a plain object
    // falls back to its id, then to "Object".
    object->name = id.empty() ? "Object" : id;
  }
  if (auto it = definition.find("tag"); it != definition.end()) {
    FieldPath at(*this, "tag");
    FieldCodec<std::string>::Read(*it, object->tag, *this);
  }
  if (auto it = definition.find("layer"); it != definition.end()) {
    FieldPath at(*this, "layer");
    ReadLayer(*it, *object);
  }
  if (auto it = definition.find("active"); it != definition.end()) {
    FieldPath at(*this, "active");
    bool active = true;
    if (FieldCodec<bool>::Read(*it, active, *this)) object->SetActive(active);
  }
  if (auto it = definition.find("transform"); it != definition.end()) {
    FieldPath at(*this, "transform");
    ReadTransform(*it, object->GetTransform());
  }
  if (auto it = definition.find("set"); it != definition.end()) {
    FieldPath at(*this, "set");
    if (source) {
      ApplyOverrides(*object, *source, *it);
    } else if (!broken) {
      Error("\"set\" overrides fields of a template, and this object names none");
    }
  }
  if (auto it = definition.find("components"); it != definition.end()) {
    FieldPath at(*this, "components");
    if (!it->is_array()) {
      Error("expected a list of components, found " + JsonTypeName(*it));
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        FieldPath index(*this, "[" + std::to_string(i) + "]");
        BuildComponent(*object, (*it)[i]);
      }
    }
  }
  if (auto it = definition.find("children"); it != definition.end()) {
    FieldPath at(*this, "children");
    if (!it->is_array()) {
      Error("expected a list of objects, found " + JsonTypeName(*it));
    } else {
      for (size_t i = 0; i < it->size(); ++i) {
        FieldPath index(*this, "[" + std::to_string(i) + "]");
        // A child that can't be built is left out and its siblings are still read.
        if (auto child = BuildObject((*it)[i])) object->AdoptChild(std::move(child));
      }
    }
  }
  return object;
}

// Returns an empty text when the id is missing or refused. Ids inside a template belong to the
// reader of that file, so from here its parts are reached by a path below the instance's id.
std::string DataFileReader::ReadId(const json& definition, SceneObject& object, bool broken) {
  auto it = definition.find("id");
  if (it == definition.end()) return {};
  // Taken before the "id" step opens, so the error for a later duplicate names the object's place,
  // not its id field.
  const std::string where = CurrentPath();
  FieldPath at(*this, "id");
  if (!it->is_string() || it->get<std::string>().empty()) {
    Error("expected an id (a non-empty text), found " + JsonTypeName(*it));
    return {};
  }
  std::string id = it->get<std::string>();
  if (id.find_first_of("/:") != std::string::npos) {
    Error("id '" + id + "' must not contain '/' or ':' (they separate paths and types in references)");
    return {};
  }
  // try_emplace leaves the first owner in place, so references keep pointing to it after a
  // duplicate. The stored raw pointer stays good because moving a unique_ptr doesn't move its
  // object.
  auto [entry, added] = _ids.try_emplace(id, IdEntry{&object, where});
  if (!added) {
    Error("duplicate id '" + id + "' (first used at " + entry->second.where + ")");
    return {};
  }
  if (broken) _brokenIds.insert(id);
  return id;
}

void DataFileReader::ReadLayer(const json& value, SceneObject& object) {
  if (value.is_number_integer()) {
    // The range is tested in 64 bits, before the cast: 4294967296 would otherwise shrink to 0 and
    // pass.
    const int64_t layer = value.get<int64_t>();
    if (layer < 0 || layer >= kLayerCount) {
      Error("layer " + std::to_string(layer) + " is out of range (0 to " + std::to_string(kLayerCount - 1) + ")");
      return;
    }
    object.layer = static_cast<int>(layer);
    return;
  }
  if (value.is_string()) {
    const LayerNames& names = _database.GetLayerNames();
    const std::string name = value.get<std::string>();
    if (auto it = names.find(name); it != names.end()) {
      object.layer = it->second;
      return;
    }
    std::vector<std::string> known;
    for (const auto& [n, layer] : names) known.push_back(n);
    Error("unknown layer name '" + name + "' (known: " + JoinNames(known) + ")");
    return;
  }
  Error("expected a layer number or name, found " + JsonTypeName(value));
}

// A part that is absent or unreadable leaves the transform's present value, so an instance can
// move the template's object and keep its rotation and scale.
void DataFileReader::ReadTransform(const json& value, Transform& transform) {
  if (!value.is_object()) {
    Error("expected an object with position, rotation and scale, found " + JsonTypeName(value));
    return;
  }
  CheckKeys(value, {"position", "rotation", "scale"});
  if (auto it = value.find("position"); it != value.end()) {
    FieldPath at(*this, "position");
    glm::vec3 position;
    if (FieldCodec<glm::vec3>::Read(*it, position, *this)) transform.SetLocalPosition(position);
  }
  if (auto it = value.find("rotation"); it != value.end()) {
    FieldPath at(*this, "rotation");
    glm::quat rotation;
    if (FieldCodec<glm::quat>::Read(*it, rotation, *this)) transform.SetLocalRotation(rotation);
  }
  if (auto it = value.find("scale"); it != value.end()) {
    FieldPath at(*this, "scale");
    glm::vec3 scale;
    if (FieldCodec<glm::vec3>::Read(*it, scale, *this)) transform.SetLocalScale(scale);
  }
}

void DataFileReader::BuildComponent(SceneObject& owner, const json& definition) {
  if (!definition.is_object()) {
    Error("expected a component ({\"type\": ..., fields}), found " + JsonTypeName(definition));
    return;
  }
  auto typeIt = definition.find("type");
  if (typeIt == definition.end()) {
    Error("missing \"type\" (the component's type name)");
    return;
  }
  if (!typeIt->is_string()) {
    FieldPath at(*this, "type");
    Error("expected a component type name, found " + JsonTypeName(*typeIt));
    return;
  }
  const std::string name = typeIt->get<std::string>();
  const TypeInfo* type = TypeRegistry::Instance().Find(name);
  if (!type) {
    Error("unknown component type '" + name + "'");
    return;
  }
  if (type->Kind() != TypeKind::Component) {
    Error("'" + name + "' is not a component type");
    return;
  }
  if (type->Type() == std::type_index(typeid(Transform))) {
    Error("the Transform is written as the object's \"transform\", not as a component");
    return;
  }
  std::unique_ptr<Object> created = type->Create();
  auto* component = dynamic_cast<Component*>(created.get());
  if (!component) {
    Error("'" + name + "' cannot be created (an abstract type)");
    return;
  }
  // Ownership passes from the Object pointer to a Component pointer to the same object. It is
  // added before its fields are read, so a bad field costs only that field, and queued references
  // write into a component the owner keeps.
  created.release();
  owner.AddComponent(std::unique_ptr<Component>(component));
  ReadFields(*component, *type, definition);
}

// Walks the keys in the file, not the fields of the type, so a field that isn't mentioned keeps
// the value it has. It serves components and data assets alike.
void DataFileReader::ReadFields(Object& target, const TypeInfo& type, const json& definition) {
  for (const auto& item : definition.items()) {
    if (item.key() == "type") continue;
    FieldPath at(*this, item.key());
    if (const FieldInfo* field = type.FindField(item.key())) {
      field->read(target, item.value(), *this);
      continue;
    }
    auto* component = dynamic_cast<Component*>(&target);
    // Reached only if the type declares no field named "enabled", so a declared one wins. A data
    // asset has no such switch and gets the unknown-field error.
    if (component && item.key() == "enabled") {
      bool enabled = true;
      if (FieldCodec<bool>::Read(item.value(), enabled, *this)) component->SetEnabled(enabled);
      continue;
    }
    Error(type.Name() + " has no field '" + item.key() + "'" + KnownFields(type));
  }
}

void DataFileReader::ApplyOverrides(SceneObject& root, const ObjectTemplate& source, const json& overrides) {
  if (!overrides.is_object()) {
    Error("expected an object of \"child/path/Type.field\": value, found " + JsonTypeName(overrides));
    return;
  }
  // A field set twice would be read twice, and a list field's second read would free the
  // elements the first one queued references into.
  std::set<std::pair<const Object*, std::string>> seen;
  for (const auto& item : overrides.items()) {
    const std::string& key = item.key();
    FieldPath at(*this, key);
    // The last slash ends the child path and the first dot after it ends the type:
    // "hook/tip/Rope.length" gives child "hook/tip", type "Rope", field "length". Dots in child
    // names do no harm, as only the part behind the slash is searched.
    const size_t slash = key.rfind('/');
    const std::string childPath = slash == std::string::npos ? "" : key.substr(0, slash);
    const std::string member = slash == std::string::npos ? key : key.substr(slash + 1);
    const size_t dot = member.find('.');
    // Keys such as "Rope", ".length" and "Rope." lack a type or a field.
    if (dot == std::string::npos || dot == 0 || dot + 1 == member.size()) {
      Error("expected a key \"child/path/Type.field\" (no path for the root), found \"" + key + "\"");
      continue;
    }
    const std::string typeName = member.substr(0, dot);
    const std::string fieldName = member.substr(dot + 1);
    SceneObject* target = childPath.empty() ? &root : root.FindChild(childPath);
    if (!target) {
      Error("template '" + source.Path() + "' has no child '" + childPath + "'");
      continue;
    }
    const std::string targetName = childPath.empty() ? "the template's root" : "'" + childPath + "'";
    Component* component = GetComponentByTypeName(*target, typeName);
    if (!component) {
      Error(TypeRegistry::Instance().Find(typeName) ? targetName + " has no " + typeName + " component"
                                                      : "unknown component type '" + typeName + "'");
      continue;
    }
    // The pair holds the component found, not the key's text, because two spellings can reach the
    // same field: "Rope.length" and "/Rope.length" both mean the root.
    if (!seen.emplace(component, fieldName).second) {
      Error(typeName + "." + fieldName + " of " + targetName + " is set twice");
      continue;
    }
    const TypeInfo& type = *TypeRegistry::Instance().Find(*component);
    if (const FieldInfo* field = type.FindField(fieldName)) {
      field->read(*component, item.value(), *this);
    } else if (fieldName == "enabled") {
      bool enabled = true;
      if (FieldCodec<bool>::Read(item.value(), enabled, *this)) component->SetEnabled(enabled);
    } else {
      Error(typeName + " has no field '" + fieldName + "'" + KnownFields(type));
    }
  }
}

// Queues the reference with its place, since the path is gone by the time it is resolved. The null
// accepts marks a field that holds an object, for which Resolve refuses a ":Type" ending.
void DataFileReader::ResolveReference(const std::string& text, const std::string& expected,
                                      std::function<Object*(SceneObject&)> pick, std::function<void(Object*)> assign) {
  if (!_allowReferences) {
    Error("a data asset cannot refer to scene objects");
    return;
  }
  _pending.push_back({text, expected, CurrentPath(), std::move(pick), nullptr, std::move(assign)});
}

// accepts is what sets a component field apart: Resolve uses it to check a component named by
// type, and uses pick when the text names only an object.
void DataFileReader::ResolveComponentReference(const std::string& text, const std::string& expected,
                                               std::function<Object*(SceneObject&)> pick,
                                               std::function<bool(const Object&)> accepts,
                                               std::function<void(Object*)> assign) {
  if (!_allowReferences) {
    Error("a data asset cannot refer to scene objects");
    return;
  }
  _pending.push_back({text, expected, CurrentPath(), std::move(pick), std::move(accepts), std::move(assign)});
}

void DataFileReader::ResolveReferences() {
  // Resolving never queues more, but keep the list safe from that all the same.
  std::vector<PendingReference> pending = std::move(_pending);
  _pending.clear();
  for (const PendingReference& reference : pending) Resolve(reference);
}

// Reads "id/child/path:Type", where path and type are optional. "crane/hook:Rope" splits into
// object path "crane/hook" and type "Rope", then into id "crane" and the walk "hook". On a failure
// assign isn't called and the field is left as it was.
void DataFileReader::Resolve(const PendingReference& r) {
  // An empty text means no target: the field is assigned null, even where a template had filled
  // it.
  if (r.text.empty()) {
    r.assign(nullptr);
    return;
  }
  const size_t colon = r.text.rfind(':');
  const std::string objectPath = r.text.substr(0, colon);
  const std::string typeName = colon == std::string::npos ? "" : r.text.substr(colon + 1);
  const std::string problem = "reference '" + r.text + "': ";

  const size_t slash = objectPath.find('/');
  const std::string id = objectPath.substr(0, slash);
  auto it = _ids.find(id);
  if (it == _ids.end()) {
    ErrorAt(r.where, problem + "no object has the id '" + id + "'");
    return;
  }
  // The object lacks what its template should have brought, and that failure is reported already;
  // more errors about its children or components would only follow from it.
  if (_brokenIds.contains(id)) return;
  SceneObject* object = it->second.object;
  if (slash != std::string::npos) {
    std::string missing;
    object = WalkObjectPath(*object, id, std::string_view(objectPath).substr(slash + 1), missing);
    if (!object) {
      ErrorAt(r.where, problem + missing);
      return;
    }
  }

  Object* target = nullptr;
  if (colon != std::string::npos) {
    if (!r.accepts) {
      ErrorAt(r.where, problem + "this field holds an object, not a component (drop ':" + typeName + "')");
      return;
    }
    const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
    if (!type) {
      ErrorAt(r.where, problem + "unknown component type '" + typeName + "'");
      return;
    }
    Component* component = GetComponentByTypeName(*object, typeName);
    if (!component) {
      ErrorAt(r.where, problem + "'" + objectPath + "' has no " + typeName + " component");
      return;
    }
    if (!r.accepts(*component)) {
      ErrorAt(r.where, problem + "expected " + r.expected + ", found a " + typeName);
      return;
    }
    target = component;
  } else {
    target = r.pick(*object);
    if (!target) {
      ErrorAt(r.where, problem + "expected " + r.expected + " on '" + objectPath + "', found none");
      return;
    }
  }
  r.assign(target);
}

// Faults inside the asset's file reach the sink under that file's name; a reason concerns the path
// or the type and is reported at the field being read.
std::shared_ptr<Object> DataFileReader::LoadAsset(const std::string& path, const TypeInfo& type) {
  auto fetched = _database.FetchAsset(path, type, _sink);
  if (!fetched.value && !fetched.reason.empty()) Error("cannot load '" + path + "': " + fetched.reason);
  return fetched.value;
}

std::shared_ptr<const ObjectTemplate> DataFileReader::LoadTemplate(const std::string& path) {
  auto fetched = _database.FetchTemplate(path, _sink);
  // A template whose file is broken has reported that under its own name already.
  if (!fetched.value && !fetched.reason.empty()) Error("cannot load '" + path + "': " + fetched.reason);
  return fetched.value;
}

}  // namespace airlift
