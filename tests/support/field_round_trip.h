#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"

namespace airlift::testing {

// Reads a registered field from JSON and writes it back, as a scene file would, for the field
// codecs' round-trip tests. A reference resolves only when it is "bot1/Hand", to `hand` (or
// the component on it the field picks), and is written back as that.
class FieldRoundTrip final : public FieldReader, public FieldWriter {
 public:
  SceneObject hand{"Hand"};
  std::vector<std::string> errors;
  // False: written as under a template instance's "set", every member of a struct.
  bool readsOverDefaults = true;

  // A new `type`; throws when it cannot be made.
  static std::unique_ptr<Object> Make(const std::string& type) {
    const TypeInfo* info = TypeRegistry::Instance().Find(type);
    if (!info || !info->CanCreate()) throw std::runtime_error("cannot make a " + type);
    return info->Create();
  }
  static const FieldInfo& Field(const Object& object, const std::string& name) {
    const FieldInfo* field = TypeRegistry::Instance().Find(object)->FindField(name);
    if (!field || !field->write) throw std::runtime_error("no writable field " + name);
    return *field;
  }

  // Reads `value` into the field `field` of a new `type` and writes it back; null with
  // `errors` filled when either fails.
  nlohmann::json RoundTrip(const std::string& type, const std::string& field, const nlohmann::json& value) {
    const std::unique_ptr<Object> object = Make(type);
    if (!Field(*object, field).read(*object, value, *this)) return nullptr;
    return Written(*object, field);
  }
  nlohmann::json Written(const Object& object, const std::string& field) {
    nlohmann::json out;
    return Field(object, field).write(object, out, *this) ? out : nlohmann::json();
  }

  void Error(const std::string& message) override { errors.push_back(message); }
  void PushPath(const std::string&) override {}
  void PopPath() override {}
  void ResolveReference(const std::string& text, const std::string&, std::function<Object*(SceneObject&)> pick,
                        std::function<void(Object*)> assign) override {
    if (text != "bot1/Hand") return Error("no object '" + text + "'");
    if (Object* target = pick(hand)) assign(target);
  }
  std::shared_ptr<Object> LoadAsset(const std::string& path, const TypeInfo&) override {
    Error("no asset " + path);
    return nullptr;
  }
  std::shared_ptr<const ObjectTemplate> LoadTemplate(const std::string& path) override {
    Error("no template " + path);
    return nullptr;
  }

  std::optional<std::string> ReferenceText(const Object& target,
                                           const std::function<Object*(SceneObject&)>& pick) override {
    const auto* component = dynamic_cast<const Component*>(&target);
    if (&target != &hand && (!component || &component->Owner() != &hand)) {
      Error("unknown target");
      return std::nullopt;
    }
    if (pick(hand) == &target) return "bot1/Hand";
    return "bot1/Hand:" + TypeRegistry::Instance().Find(target)->Name();
  }
  std::string TemplatePath(const ObjectTemplate&) override { return ""; }
  bool ReadsOverDefaults() const override { return readsOverDefaults; }
};

// Reads `read` into `type`'s field `field` and writes it back: the text written is `written`
// (null: `read` itself), it reads back to itself, and nothing was reported.
inline void ExpectWritesBack(FieldRoundTrip& codec, const std::string& type, const std::string& field,
                             const char* read, const char* written) {
  const nlohmann::json out = codec.RoundTrip(type, field, nlohmann::json::parse(read));
  EXPECT_EQ(out, nlohmann::json::parse(written ? written : read));
  EXPECT_EQ(codec.RoundTrip(type, field, out), out);
  EXPECT_EQ(codec.errors, std::vector<std::string>{});
}

// One row of a write-back table: `read` into `type`'s field `field` is written back as
// `written` (null: as read); with `overDefaults` false, as under a template instance's "set".
struct WriteBackCase {
  const char* type;
  const char* field;
  const char* read;
  const char* written;
  bool overDefaults = true;
};

// ExpectWritesBack for each row, with a codec of its own that `prepare` may ready first (a
// component on `hand` for the row's references to pick); a failure names its row.
inline void ExpectEachWritesBack(std::span<const WriteBackCase> cases,
                                 const std::function<void(FieldRoundTrip&)>& prepare = {}) {
  for (const WriteBackCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "." + c.field + " " + c.read);
    FieldRoundTrip codec;
    if (prepare) prepare(codec);
    codec.readsOverDefaults = c.overDefaults;
    ExpectWritesBack(codec, c.type, c.field, c.read, c.written);
  }
}

}  // namespace airlift::testing
