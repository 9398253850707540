/*
 * Turns changes made to a live scene into small edits of its JSON text. Capture parses the text,
 * walks its definitions and the scene's objects side by side, and records an item for each value:
 * its place in the file and its encoded baseline. Rewrite encodes the items again and turns
 * differences into edits or problems; Mismatches checks the live scene against a second capture,
 * taken from the rewritten text. Items point into the stored span tree, and Capture must run
 * before the scene changes, while both still line up.
 */
#include "engine/assets/scene_writer.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/assets/asset_database.h"
#include "engine/assets/data_file_reader.h"
#include "engine/assets/json_text_edit.h"
#include "engine/assets/object_path.h"
#include "engine/assets/object_template.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/reflect/field_writer.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

using nlohmann::json;

// Puts a value's text on one line for SceneChange. A space is written only once another character
// follows, so blanks at the ends vanish; blanks inside strings shrink too, which rules the result
// out as file content.
std::string Collapsed(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::vector<std::string> Steps(std::vector<std::string> path, std::initializer_list<std::string> more) {
  path.insert(path.end(), more.begin(), more.end());
  return path;
}

std::string Index(size_t i) { return "[" + std::to_string(i) + "]"; }

}  // namespace

// Names reference targets for the field codecs: by the id of the nearest object above (or at)
// the target that has one in the file, and the names of the children below it.
class SceneWriter::Namer final : public FieldWriter {
 public:
  Namer(const SceneWriter& writer, bool readsOverDefaults) : _writer(writer), _readsOverDefaults(readsOverDefaults) {}

  void Error(const std::string& message) override {
    if (error.empty()) error = message;
  }

  // A component is named through its owner: by the owner's text alone if `pick` finds this very
  // component there, otherwise with its type, as in bot1/Hips:Mover. The type form must also lead
  // back to the component, or the text would name a different one.
  std::optional<std::string> ReferenceText(const Object& target,
                                           const std::function<Object*(SceneObject&)>& pick) override {
    const auto* object = dynamic_cast<const SceneObject*>(&target);
    const auto* component = dynamic_cast<const Component*>(&target);
    if (component) object = &component->Owner();
    if (!object) {
      Error("the reference names something that is neither an object nor a component");
      return std::nullopt;
    }
    std::optional<std::string> text = ObjectText(*object);
    if (!text || !component) return text;
    auto* owner = const_cast<SceneObject*>(object);
    if (pick(*owner) == &target) return text;
    const TypeInfo* type = TypeRegistry::Instance().Find(*component);
    if (type && GetComponentByTypeName(*owner, type->Name()) == component) return *text + ":" + type->Name();
    Error("the reference names a second " + (type ? type->Name() : std::string("component")) + " of '" + *text +
          "', which a reference cannot name");
    return std::nullopt;
  }

  std::string TemplatePath(const ObjectTemplate& objectTemplate) override { return objectTemplate.Path(); }
  bool ReadsOverDefaults() const override { return _readsOverDefaults; }

  // Climbs to the nearest object with an id, gathering names on the way. For Hand under Hips under
  // an object with the id bot1, `below` grows from Hand to Hips/Hand and the result is
  // bot1/Hips/Hand. An object with its own id is named by that alone.
  std::optional<std::string> ObjectText(const SceneObject& object) {
    std::string below;
    for (const SceneObject* o = &object; o; o = o->Parent()) {
      if (const std::string* id = _writer.IdOf(*o)) {
        if (below.empty()) return *id;
        // Siblings can share a name, so the path counts only if it leads back to this object.
        if (o->FindChild(below) != &object) {
          Error("'" + *id + "/" + below + "' names another object first (two children share a name on the way)");
          return std::nullopt;
        }
        return *id + "/" + below;
      }
      below = below.empty() ? o->name : o->name + "/" + below;
    }
    Error("'" + object.PathName() + "' cannot be named: neither it nor an object above it has an id in the file");
    return std::nullopt;
  }

  std::string error;

 private:
  const SceneWriter& _writer;
  bool _readsOverDefaults;
};

// The capture's walk over the file's definitions and the scene's objects side by side. A load
// without errors builds each definition's object with the template's parts first (its
// components after the Transform, then its children), then the definition's own, in order.
struct SceneWriter::Walk {
  SceneWriter& writer;
  AssetDatabase& assets;
  std::string error;

  bool Fail(const std::vector<std::string>& where, const std::string& message) {
    if (error.empty()) error = writer._file + ": " + DataFileReader::JoinPath(where) + ": " + message;
    return false;
  }

  // The place chosen here replaces the one in `where`, so for a template's part these items do not
  // point to "set"; TemplatePart marks them unwritable instead.
  void AddObjectItems(SceneObject& object, const Item& where) {
    static constexpr std::pair<What, const char*> kValues[] = {
        {What::Active, "active"}, {What::Position, "position"}, {What::Rotation, "rotation"}, {What::Scale, "scale"}};
    const std::string label = writer.ObjectLabel(object);
    writer._objects.push_back({&object, label, object.Components().size(), object.Children().size()});
    for (const auto& [what, key] : kValues) {
      Item item = where;
      item.object = &object;
      item.what = what;
      item.key = key;
      item.place = what == What::Active ? Place::ObjectKey : Place::TransformKey;
      item.label = label + ": " + (what == What::Active ? std::string("active") : "transform." + std::string(key));
      writer._items.push_back(std::move(item));
    }
  }

  // `setPrefix` is "" for a definition's own components, else the "child/path/" (or "" for
  // the instance's root) of the template part's "set" keys.
  void AddComponentItems(Component& component, const Item& where, const std::optional<std::string>& setPrefix) {
    const TypeInfo* type = TypeRegistry::Instance().Find(component);
    if (!type) return;  // built in code; a file cannot name it
    Item base = where;
    base.object = &component.Owner();
    base.component = &component;
    const std::string owner = writer.ObjectLabel(component.Owner());
    // A "set" key gives only a type name, so it reaches just the component that a lookup by that
    // name returns. The item is recorded all the same, so that Rewrite reports a change to it as a
    // problem.
    if (setPrefix && base.unwritable.empty() && GetComponentByTypeName(component.Owner(), type->Name()) != &component) {
      base.unwritable = "a second " + type->Name() + " of a template's object, which \"set\" cannot reach";
    }
    auto add = [&](What what, const FieldInfo* field, const std::string& name) {
      Item item = base;
      item.what = what;
      item.field = field;
      // A template part gets a full "set" key such as Hips/Hand/Mover.speed, a definition's own
      // component just speed.
      item.key = setPrefix ? *setPrefix + type->Name() + "." + name : name;
      item.label = owner + ": " + type->Name() + "." + name;
      writer._items.push_back(std::move(item));
    };
    add(What::Enabled, nullptr, "enabled");
    type->ForEachField([&](const FieldInfo& field) {
      // A base's field hidden by one of the same name cannot be named in a file.
      if (field.write && type->FindField(field.name) == &field) add(What::Field, &field, field.name);
    });
  }

  // Pairs a definition with its object by position alone, which is why the counts are checked
  // before any child or component is matched. False ends the whole capture.
  bool Defined(const JsonSpan& definition, SceneObject& object, const std::vector<std::string>& path) {
    if (!definition.IsObject()) return Fail(path, "expected an object");
    // Recorded before any label is built, because ObjectLabel looks for the id of the object or of
    // one above it; labels in the whole subtree depend on this.
    if (const JsonSpan* id = definition.Find("id"); id && id->kind == JsonSpan::Kind::String) {
      writer._ids.emplace_back(id->text, &object);
    }
    // If the template's root has 3 components and 2 children, a definition listing 1 of each must
    // match an object with 4 components and 3 children.
    size_t templateComponents = 1;  // the Transform
    size_t templateChildren = 0;
    if (const JsonSpan* name = definition.Find("template")) {
      LoadResult result;
      const auto source = assets.LoadTemplate(name->text, result);
      if (!source) return Fail(path, "template '" + name->text + "' does not load");
      templateComponents = source->Root().Components().size();
      templateChildren = source->Root().Children().size();
    }
    const JsonSpan* components = definition.Find("components");
    const JsonSpan* children = definition.Find("children");
    const size_t ownComponents = components ? components->items.size() : 0;
    const size_t ownChildren = children ? children->items.size() : 0;
    if (object.Components().size() != templateComponents + ownComponents ||
        object.Children().size() != templateChildren + ownChildren) {
      return Fail(path, "the scene's object '" + object.name + "' is not what the file describes");
    }

    Item where;
    where.definition = &definition;
    where.definitionPath = path;
    AddObjectItems(object, where);
    // Index 0 is the Transform, covered by AddObjectItems. With 3 template components, indexes 1
    // and 2 go through "set" and index 3 is the definition's own components[0].
    for (size_t i = 1; i < object.Components().size(); ++i) {
      Item at = where;
      std::optional<std::string> setPrefix;
      if (i < templateComponents) {
        at.place = Place::SetKey;
        at.instanceRoot = &object;
        setPrefix = "";
      } else {
        at.place = Place::ComponentKey;
        at.componentIndex = i - templateComponents;
      }
      AddComponentItems(*object.Components()[i], at, setPrefix);
    }
    for (size_t i = 0; i < object.Children().size(); ++i) {
      SceneObject& child = *object.Children()[i];
      if (i < templateChildren) {
        if (!TemplatePart(definition, path, object, child, child.name)) return false;
      } else {
        const size_t own = i - templateChildren;
        if (!Defined(children->items[own], child, Steps(path, {"children", Index(own)}))) return false;
      }
    }
    return true;
  }

  // `object` comes from the template of the instance `root` (defined by `definition`), at
  // `relative` below it.
  bool TemplatePart(const JsonSpan& definition, const std::vector<std::string>& path, SceneObject& root,
                    SceneObject& object, const std::string& relative) {
    Item where;
    where.definition = &definition;
    where.definitionPath = path;
    where.place = Place::SetKey;
    where.instanceRoot = &root;
    // A separate copy, so that the reason set here does not spread to the components, whose fields
    // "set" can change.
    Item own = where;
    own.unwritable = "part of the template of '" + writer.ObjectLabel(root) +
                     "': a scene overrides only the fields of such parts (\"set\"), not their transform or activation";
    AddObjectItems(object, own);
    // Unless the path leads back to this object, a "set" key built from it would change another
    // one.
    if (root.FindChild(relative) != &object) {
      where.unwritable = "'" + relative + "' names another child of the template first, so \"set\" cannot reach it";
    }
    for (size_t i = 1; i < object.Components().size(); ++i) {
      AddComponentItems(*object.Components()[i], where, relative + "/");
    }
    for (const auto& child : object.Children()) {
      if (!TemplatePart(definition, path, root, *child, relative + "/" + child->name)) return false;
    }
    return true;
  }
};

SceneWriter::~SceneWriter() = default;

std::unique_ptr<SceneWriter> SceneWriter::Capture(AssetDatabase& assets, std::string file, std::string text,
                                                  const Scene& scene, std::string& error) {
  std::unique_ptr<SceneWriter> writer(new SceneWriter());
  writer->_file = std::move(file);
  writer->_text = std::move(text);
  std::string spanError;
  std::optional<JsonSpan> root = ReadJsonSpans(writer->_text, spanError);
  if (!root) {
    error = writer->_file + ": invalid JSON at " + spanError;
    return nullptr;
  }
  // Stored before the walk, since items keep pointers into this tree; changing it later could
  // leave them dangling.
  writer->_root = std::move(*root);
  const JsonSpan* objects = writer->_root.IsObject() ? writer->_root.Find("objects") : nullptr;
  if (!objects || !objects->IsArray()) {
    error = writer->_file + ": expected an object with \"objects\", a list of objects";
    return nullptr;
  }
  if (objects->items.size() != scene.Roots().size()) {
    error = writer->_file + ": the scene has " + std::to_string(scene.Roots().size()) + " root objects, the file " +
            std::to_string(objects->items.size());
    return nullptr;
  }
  Walk walk{*writer, assets, {}};
  for (size_t i = 0; i < objects->items.size(); ++i) {
    if (!walk.Defined(objects->items[i], *scene.Roots()[i], {"objects", Index(i)})) {
      error = walk.error;
      return nullptr;
    }
  }
  // Baselines wait for the end of the walk: a reference may name an object defined further down,
  // and its text can be made only once that object's id is recorded.
  for (Item& item : writer->_items) item.baseline = writer->Encode(item);
  return writer;
}

const std::string* SceneWriter::IdOf(const SceneObject& object) const {
  for (const auto& [id, ref] : _ids) {
    if (ref.Get() == &object) return &id;
  }
  return nullptr;
}

// Messages need a label even where no reference text exists, so the Namer's error is dropped and
// the path name used instead.
std::string SceneWriter::ObjectLabel(const SceneObject& object) const {
  Namer namer(*this, true);
  std::optional<std::string> text = namer.ObjectText(object);
  return text ? *text : object.PathName();
}

// The part before the first slash is the id, the rest are steps: bot1/Hips/Hand starts at bot1 and
// walks Hips, then Hand. Without a slash there are no steps and the walk returns its start.
SceneObject* SceneWriter::FindObject(std::string_view path, std::string& error) const {
  const size_t slash = path.find('/');
  const std::string id(path.substr(0, slash));
  SceneObject* object = nullptr;
  for (const auto& [known, ref] : _ids) {
    if (known == id) object = ref.Get();
  }
  if (!object) {
    error = "no object has the id '" + id + "'";
    return nullptr;
  }
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  return WalkObjectPath(*object, id, rest, error);
}

// Gives the item's present value as JSON, or an error and no value. Baselines and live values both
// come from here, so they can be compared directly.
SceneWriter::Encoded SceneWriter::Encode(const Item& item) const {
  Encoded out;
  SceneObject* object = item.object.Get();
  Component* component = item.component.Get();
  // Relies on the order of What: Enabled and Field, which need a component, come last.
  if (!object || (item.what >= What::Enabled && !component)) {
    out.error = "it was destroyed";
    return out;
  }
  // A "set" value is read over the template's.
  Namer namer(*this, item.place != Place::SetKey);
  json value;
  bool ok = true;
  const Transform& transform = object->GetTransform();
  switch (item.what) {
    case What::Active: value = object->ActiveSelf(); break;
    case What::Position: ok = FieldCodec<glm::vec3>::Write(transform.LocalPosition(), value, namer); break;
    case What::Rotation: ok = WriteQuatEuler(transform.LocalRotation(), value, namer); break;
    case What::Scale: ok = FieldCodec<glm::vec3>::Write(transform.LocalScale(), value, namer); break;
    case What::Enabled: value = component->Enabled(); break;
    case What::Field: ok = item.field->write(*component, value, namer); break;
  }
  if (ok) {
    out.value = std::move(value);
  } else {
    out.error = namer.error.empty() ? "the value cannot be written" : namer.error;
  }
  return out;
}

// Splits a key at its last slash and the first dot after it: Hips/Hand/Mover.speed gives the child
// Hips/Hand, the type Mover and the field speed. The component must still be alive, which Encode
// has settled before Rewrite gets here.
const JsonSpan* SceneWriter::FindSetKey(const JsonSpan& set, const Item& item) const {
  SceneObject* root = item.instanceRoot.Get();
  if (!root) return nullptr;
  const std::string field = item.what == What::Enabled ? "enabled" : item.field->name;
  // Keys are matched by what they reach, as the loader reads them, not by spelling.
  for (size_t i = 0; i < set.keys.size(); ++i) {
    const std::string& key = set.keys[i];
    const size_t slash = key.rfind('/');
    const std::string childPath = slash == std::string::npos ? "" : key.substr(0, slash);
    const std::string member = slash == std::string::npos ? key : key.substr(slash + 1);
    const size_t dot = member.find('.');
    if (dot == std::string::npos || member.substr(dot + 1) != field) continue;
    SceneObject* target = childPath.empty() ? root : root->FindChild(childPath);
    if (target && GetComponentByTypeName(*target, member.substr(0, dot)) == item.component.Get()) return &set.items[i];
  }
  return nullptr;
}

// Sorts each difference from the baseline: a value that cannot be encoded or placed becomes a
// problem, a key in the file is replaced, and a missing one is added. Baselines stay as captured,
// so a second call compares with the same state.
SceneRewrite SceneWriter::Rewrite() const {
  SceneRewrite result;
  JsonTextEdit edit(_text);
  // "transform" or "set" objects the file does not have yet, by definition, built whole.
  std::map<std::pair<const JsonSpan*, std::string>, json> created;
  // The map sorts by pointer and key, which would put "set" before "transform"; this list keeps
  // the order in which changes came up.
  std::vector<std::pair<const JsonSpan*, std::string>> createdOrder;
  for (const Item& item : _items) {
    Encoded now = Encode(item);
    // Errors are compared too: a value that failed at capture and fails with the same message now
    // counts as unchanged and raises no problem.
    if (now == item.baseline) continue;
    if (!now.value) {
      result.problems.push_back(item.label + ": " + now.error);
      continue;
    }
    if (!item.unwritable.empty()) {
      result.problems.push_back(item.label + ": " + item.unwritable);
      continue;
    }
    const json& value = *now.value;
    const JsonSpan& definition = *item.definition;
    const JsonSpan* container = &definition;
    std::vector<std::string> where = item.definitionPath;
    std::string containerKey;
    if (item.place == Place::TransformKey) containerKey = "transform";
    if (item.place == Place::SetKey) containerKey = "set";
    if (item.place == Place::ComponentKey) {
      container = &definition.Find("components")->items[item.componentIndex];
      where = Steps(where, {"components", Index(item.componentIndex)});
    }
    if (!containerKey.empty()) {
      container = definition.Find(containerKey);
      where = Steps(where, {containerKey});
    }
    // What the object had where the file is silent: the template's value or the type's default.
    const bool fromTemplate =
        item.place == Place::SetKey || (item.place != Place::ComponentKey && definition.Find("template") != nullptr);
    const std::string fromElsewhere = (item.baseline.value ? JsonTextEdit::Format(*item.baseline.value, "") : "?") +
                                      (fromTemplate ? " (template)" : " (default)");
    SceneChange change{DataFileReader::JoinPath(Steps(where, {item.key})), "", JsonTextEdit::Format(value, "")};
    if (!container) {
      // Values can share one missing object: if position and scale both changed, the first opens
      // the slot and both end up in a single "transform", added after the loop.
      const auto slot = std::make_pair(&definition, containerKey);
      if (!created.contains(slot)) createdOrder.push_back(slot);
      created[slot][item.key] = value;
      change.before = fromElsewhere;
    } else if (!container->IsObject()) {
      result.problems.push_back(item.label + ": " + DataFileReader::JoinPath(where) + " is not an object");
      continue;
    } else if (const JsonSpan* existing =
                   item.place == Place::SetKey ? FindSetKey(*container, item) : container->Find(item.key)) {
      edit.Replace(*existing, value);
      change.before = Collapsed(std::string_view(_text).substr(existing->begin, existing->end - existing->begin));
      // The file may spell the key differently from item.key, so the report shows the spelling
      // found. Keys and items run in parallel, so the value's offset is its key's index.
      if (item.place == Place::SetKey) {
        change.where = DataFileReader::JoinPath(
            Steps(where, {container->keys[static_cast<size_t>(existing - container->items.data())]}));
      }
    } else {
      edit.AddMember(*container, item.key, value);
      change.before = fromElsewhere;
    }
    result.changes.push_back(std::move(change));
  }
  for (const auto& slot : createdOrder) edit.AddMember(*slot.first, slot.second, created[slot]);
  for (const ObjectRecord& record : _objects) {
    const SceneObject* object = record.object.Get();
    // Only counts are compared. A destroyed object is skipped, as its items have already been
    // reported as problems.
    if (object && (object->Components().size() != record.components || object->Children().size() != record.children)) {
      result.notes.push_back(record.label + ": components or children were added or removed; the file keeps its own");
    }
  }
  // Without changes the original text is returned, even when there are problems or notes.
  result.text = result.changes.empty() ? _text : edit.Apply();
  return result;
}

// Pairs the items of two captures by index, which works because both walk their file in the same
// order and writing values adds no items. This side is encoded afresh; the other supplies the
// baselines from its capture.
std::vector<std::string> SceneWriter::Mismatches(const SceneWriter& reloaded) const {
  if (reloaded._items.size() != _items.size()) return {"the rewritten file describes another scene"};
  std::vector<std::string> out;
  for (size_t i = 0; i < _items.size(); ++i) {
    const Encoded now = Encode(_items[i]);
    const Encoded& written = reloaded._items[i].baseline;
    if (!now.value || now.value == written.value) continue;
    out.push_back(_items[i].label + ": the scene holds " + JsonTextEdit::Format(*now.value, "") + ", the file " +
                  (written.value ? JsonTextEdit::Format(*written.value, "") : "nothing that can be written"));
  }
  return out;
}

}  // namespace airlift
