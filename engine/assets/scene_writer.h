#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/json_spans.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace airlift {

class AssetDatabase;
class Scene;
struct FieldInfo;

// One value of a scene that no longer matches its file.
struct SceneChange {
  std::string where;   // JSON path of the value in the file: objects[3].components[1].speed
  std::string before;  // the file's text, or the value the object had without it ("2 (default)")
  std::string after;   // the text written in its place
};

struct SceneRewrite {
  std::vector<SceneChange> changes;
  // Changed values the file cannot hold ("heli/Body: a template's child keeps the template's
  // transform"): a rewrite with problems must not be saved, or the change would be lost.
  std::vector<std::string> problems;
  // What the file does not record and so keeps as it is (components or children added).
  std::vector<std::string> notes;
  // The file with every change written in place: the original text when nothing changed.
  std::string text;
};

// Writes a scene's changed values back into the text of the file it was loaded from. Capture
// it right after a load without errors, before anything changes the scene: it records where
// each object, component and field of the scene is written in the file (or, for an object of a
// template instance, under which "set" key) and what each value is. Rewrite then compares the
// scene with that record and rewrites just the values that differ, keeping the rest of the
// text byte for byte (comments, order, layout; see JsonTextEdit). A value the file omitted
// gets its key added; a value of a template instance goes to the instance's "set" (or, for
// the instance's own transform and activation, to its keys).
//
// Written: each object's "active" and local position, rotation (Euler degrees) and scale;
// each component's "enabled" and every registered field whose kind can be written back. The
// writer holds Refs, so objects destroyed since the capture are reported, not followed.
class SceneWriter {
 public:
  // `text` is the file `file` (a path under the assets folder) that `scene` was loaded from.
  // Null, with `error`, when the scene is not the file's.
  static std::unique_ptr<SceneWriter> Capture(AssetDatabase& assets, std::string file, std::string text,
                                              const Scene& scene, std::string& error);
  ~SceneWriter();
  SceneWriter(const SceneWriter&) = delete;
  SceneWriter& operator=(const SceneWriter&) = delete;

  const std::string& File() const { return _file; }
  const std::string& Text() const { return _text; }

  // The object a reference names ("bot1", "bot1/Hips/Hand"), as the scene loader resolves
  // references of this file; null with `error` ("no object has the id 'bot9'").
  SceneObject* FindObject(std::string_view path, std::string& error) const;

  SceneRewrite Rewrite() const;

  // How `reloaded` (captured from the rewritten text) differs from this scene as it is now:
  // empty when the new file holds every value of the edited scene.
  std::vector<std::string> Mismatches(const SceneWriter& reloaded) const;

 private:
  class Namer;
  enum class What { Active, Position, Rotation, Scale, Enabled, Field };
  enum class Place { ObjectKey, TransformKey, ComponentKey, SetKey };
  struct Encoded {
    std::optional<nlohmann::json> value;
    std::string error;
    bool operator==(const Encoded&) const = default;
  };
  struct Item {
    Ref<SceneObject> object;
    Ref<Component> component;  // empty: a value of the object itself
    What what = What::Field;
    const FieldInfo* field = nullptr;
    std::string label;  // "bot1/Hips: Mover.speed", for messages
    // Where the value is written: a key of the object's definition, of its "transform", of
    // one of its components, or of the "set" of the template instance it is part of.
    const JsonSpan* definition = nullptr;
    std::vector<std::string> definitionPath;  // "objects", "[2]"
    Place place = Place::ObjectKey;
    std::string key;
    size_t componentIndex = 0;
    Ref<SceneObject> instanceRoot;
    std::string unwritable;  // why a change cannot be written; empty when it can
    Encoded baseline;
  };
  struct ObjectRecord {
    Ref<SceneObject> object;
    std::string label;
    size_t components = 0;
    size_t children = 0;
  };
  struct Walk;

  SceneWriter() = default;
  Encoded Encode(const Item& item) const;
  std::string ObjectLabel(const SceneObject& object) const;
  const std::string* IdOf(const SceneObject& object) const;
  const JsonSpan* FindSetKey(const JsonSpan& set, const Item& item) const;

  std::string _file;
  std::string _text;
  JsonSpan _root;
  std::vector<std::pair<std::string, Ref<SceneObject>>> _ids;
  std::vector<Item> _items;
  std::vector<ObjectRecord> _objects;
};

}  // namespace airlift
