#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <typeindex>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/color.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/data_asset.h"
#include "engine/reflect/field_reader.h"
#include "engine/reflect/field_writer.h"

namespace airlift {

class ObjectTemplate;
class SceneObject;

// How a field type is read from JSON, written back to it and copied into an instantiated tree.
// Specialise for new field types; Read reports through the reader and returns false on a bad
// value, leaving the field as it was. Write is optional (a field without it cannot be saved by
// the scene editor): it puts the value in the short form Read takes ("#rrggbb", Euler degrees,
// a reference's id or path) and returns false, with the reason given to the writer, when the
// value has no such form.
template <class T, class Enable = void>
struct FieldCodec;

template <class T>
concept WritableField = requires(const T& value, nlohmann::json& out, FieldWriter& writer) {
  { FieldCodec<T>::Write(value, out, writer) } -> std::same_as<bool>;
};

// Names for enum fields: specialise `EnumNames<E>::names` as an array of {value, "name"}.
template <class E>
struct EnumNames;

std::string JsonTypeName(const nlohmann::json& value);
bool ReadColor(const nlohmann::json& value, Color& out, FieldReader& reader);
bool ReadQuatEuler(const nlohmann::json& value, glm::quat& out, FieldReader& reader);
bool ReadFloats(const nlohmann::json& value, float* out, int count, FieldReader& reader);
// A JSON number as a float; false for anything else, and for a number beyond the float's
// range, which would turn into an infinity (JSON itself has no NaN or infinity).
bool NumberToFloat(const nlohmann::json& value, float& out);
// The shortest text that reads back as the same number: integral values as integers (18, not
// 18.0), others with the fewest digits that round-trip in the type (0.05f as 0.05). False for
// NaN and infinities, which JSON cannot hold.
bool WriteNumber(float value, nlohmann::json& out, FieldWriter& writer);
bool WriteNumber(double value, nlohmann::json& out, FieldWriter& writer);
bool WriteFloats(const float* values, int count, nlohmann::json& out, FieldWriter& writer);
bool WriteColor(const Color& value, nlohmann::json& out, FieldWriter& writer);
// Euler degrees in (-180, 180], rounded to 1e-4 degree so that a hand-written 30 stays 30.
bool WriteQuatEuler(const glm::quat& value, nlohmann::json& out, FieldWriter& writer);

// One named member of a struct written as an object: "limits": {"min": -30, "max": 30}.
template <class S, class F>
struct Member {
  const char* name;
  F S::*field;
};
template <class S, class F>
Member(const char*, F S::*) -> Member<S, F>;

// Writes `value` as {name: member, ...}, each member by its own codec, leaving
// out the members equal to a default-made S's when `omitDefaults`: readers that start from a
// new S may always omit them, readers that fill the field in place where the writer
// ReadsOverDefaults().
template <class S, class... F>
bool WriteMembers(const S& value, bool omitDefaults, nlohmann::json& out, FieldWriter& writer,
                  const Member<S, F>&... members);

// The registered type of T, or null (defined in type_registry.cpp).
const class TypeInfo* FindTypeInfo(std::type_index type);
const class TypeInfo* FindTypeInfo(const Object& object);
std::string TypeNameOf(const class TypeInfo& type);

template <>
struct FieldCodec<bool> {
  static bool Read(const nlohmann::json& v, bool& out, FieldReader& r) {
    if (!v.is_boolean()) {
      r.Error("expected true or false, found " + JsonTypeName(v));
      return false;
    }
    out = v.get<bool>();
    return true;
  }
  static bool Write(const bool& value, nlohmann::json& out, FieldWriter&) {
    out = value;
    return true;
  }
  static void Copy(bool& dst, const bool& src, const RefRemap&) { dst = src; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static bool Read(const nlohmann::json& v, T& out, FieldReader& r) {
    if (!v.is_number_integer()) {
      r.Error("expected an integer, found " + JsonTypeName(v));
      return false;
    }
    const bool fits = v.is_number_unsigned()
                          ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max())
                          : std::in_range<T>(v.get<int64_t>());
    if (!fits) {
      r.Error("integer out of range: " + v.dump());
      return false;
    }
    out = v.is_number_unsigned() ? static_cast<T>(v.get<uint64_t>()) : static_cast<T>(v.get<int64_t>());
    return true;
  }
  static bool Write(const T& value, nlohmann::json& out, FieldWriter&) {
    if constexpr (std::is_signed_v<T>) {
      out = static_cast<int64_t>(value);
    } else {
      out = static_cast<uint64_t>(value);
    }
    return true;
  }
  static void Copy(T& dst, const T& src, const RefRemap&) { dst = src; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Read(const nlohmann::json& v, T& out, FieldReader& r) {
    if (!v.is_number()) {
      r.Error("expected a number, found " + JsonTypeName(v));
      return false;
    }
    if constexpr (std::is_same_v<T, float>) {
      if (!NumberToFloat(v, out)) {
        r.Error("number out of range for a float: " + v.dump());
        return false;
      }
    } else {
      out = v.get<T>();
    }
    return true;
  }
  static bool Write(const T& value, nlohmann::json& out, FieldWriter& w)
    requires(std::is_same_v<T, float> || std::is_same_v<T, double>)
  {
    return WriteNumber(value, out, w);
  }
  static void Copy(T& dst, const T& src, const RefRemap&) { dst = src; }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(const nlohmann::json& v, std::string& out, FieldReader& r) {
    if (!v.is_string()) {
      r.Error("expected a text, found " + JsonTypeName(v));
      return false;
    }
    out = v.get<std::string>();
    return true;
  }
  static bool Write(const std::string& value, nlohmann::json& out, FieldWriter&) {
    out = value;
    return true;
  }
  static void Copy(std::string& dst, const std::string& src, const RefRemap&) { dst = src; }
};

template <int N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static bool Read(const nlohmann::json& v, V& out, FieldReader& r) {
    float values[N];
    if (!ReadFloats(v, values, N, r)) return false;
    for (int i = 0; i < N; ++i) out[i] = values[i];
    return true;
  }
  static bool Write(const V& value, nlohmann::json& out, FieldWriter& w) {
    float values[N];
    for (int i = 0; i < N; ++i) values[i] = value[i];
    return WriteFloats(values, N, out, w);
  }
  static void Copy(V& dst, const V& src, const RefRemap&) { dst = src; }
};

// Rotations are written as Euler degrees [x, y, z] (or a quaternion [x, y, z, w]).
template <>
struct FieldCodec<glm::quat> {
  static bool Read(const nlohmann::json& v, glm::quat& out, FieldReader& r) { return ReadQuatEuler(v, out, r); }
  static bool Write(const glm::quat& value, nlohmann::json& out, FieldWriter& w) { return WriteQuatEuler(value, out, w); }
  static void Copy(glm::quat& dst, const glm::quat& src, const RefRemap&) { dst = src; }
};

template <>
struct FieldCodec<Color> {
  static bool Read(const nlohmann::json& v, Color& out, FieldReader& r) { return ReadColor(v, out, r); }
  static bool Write(const Color& value, nlohmann::json& out, FieldWriter& w) { return WriteColor(value, out, w); }
  static void Copy(Color& dst, const Color& src, const RefRemap&) { dst = src; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static bool Read(const nlohmann::json& v, E& out, FieldReader& r) {
    if (v.is_string()) {
      for (const auto& [value, name] : EnumNames<E>::names) {
        if (v.get<std::string>() == name) {
          out = value;
          return true;
        }
      }
      std::string known;
      for (const auto& [value, name] : EnumNames<E>::names) known += std::string(known.empty() ? "" : ", ") + name;
      r.Error("unknown value '" + v.get<std::string>() + "' (expected one of " + known + ")");
      return false;
    }
    if (v.is_number_integer()) {
      for (const auto& [value, name] : EnumNames<E>::names) {
        if (static_cast<int64_t>(value) == v.get<int64_t>()) {
          out = value;
          return true;
        }
      }
      r.Error("no such value: " + v.dump());
      return false;
    }
    r.Error("expected a name, found " + JsonTypeName(v));
    return false;
  }
  // By name; a value without one as its number, which Read takes too.
  static bool Write(const E& value, nlohmann::json& out, FieldWriter&) {
    for (const auto& [known, name] : EnumNames<E>::names) {
      if (known == value) {
        out = name;
        return true;
      }
    }
    out = static_cast<int64_t>(value);
    return true;
  }
  static void Copy(E& dst, const E& src, const RefRemap&) { dst = src; }
};

// A reference field holds an object id or a path below one ("bot1/Hips/Hand").
template <class T>
struct FieldCodec<Ref<T>> {
  static bool Read(const nlohmann::json& v, Ref<T>& out, FieldReader& r) {
    if (v.is_null()) {
      out = nullptr;
      return true;
    }
    if (!v.is_string()) {
      r.Error("expected a reference (an object id or path), found " + JsonTypeName(v));
      return false;
    }
    std::string expected = "an object";
    if constexpr (!std::is_same_v<T, SceneObject>) {
      const TypeInfo* type = FindTypeInfo(std::type_index(typeid(T)));
      expected = type ? "a " + TypeNameOf(*type) + " component" : "a component of the field's type";
    }
    Ref<T>* field = &out;
    auto assign = [field](Object* target) { field->Reset(dynamic_cast<T*>(target)); };
    if constexpr (std::is_same_v<T, SceneObject>) {
      r.ResolveReference(v.get<std::string>(), expected, [](SceneObject& o) -> Object* { return &o; }, assign);
    } else {
      r.ResolveComponentReference(
          v.get<std::string>(), expected, [](SceneObject& o) -> Object* { return o.GetComponent<T>(); },
          [](const Object& o) { return dynamic_cast<const T*>(&o) != nullptr; }, assign);
    }
    return true;
  }
  static bool Write(const Ref<T>& value, nlohmann::json& out, FieldWriter& w) {
    const T* target = value.Get();
    if (!target) {
      out = nullptr;
      return true;
    }
    std::optional<std::string> text;
    if constexpr (std::is_same_v<T, SceneObject>) {
      text = w.ReferenceText(*target, [](SceneObject& o) -> Object* { return &o; });
    } else {
      text = w.ReferenceText(*target, [](SceneObject& o) -> Object* { return o.GetComponent<T>(); });
    }
    if (!text) return false;
    out = std::move(*text);
    return true;
  }
  static void Copy(Ref<T>& dst, const Ref<T>& src, const RefRemap& remap) {
    T* original = src.Get();
    dst.Reset(original ? dynamic_cast<T*>(remap.Map(const_cast<std::remove_const_t<T>*>(original))) : nullptr);
  }
};

// A data asset field holds a path under the assets folder ("config/game.json").
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_same_v<T, const ObjectTemplate>>> {
  static bool Read(const nlohmann::json& v, std::shared_ptr<T>& out, FieldReader& r) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    if (!v.is_string()) {
      r.Error("expected an asset path, found " + JsonTypeName(v));
      return false;
    }
    const TypeInfo* type = FindTypeInfo(std::type_index(typeid(T)));
    if (!type) {
      r.Error("asset type is not registered");
      return false;
    }
    auto asset = std::dynamic_pointer_cast<T>(r.LoadAsset(v.get<std::string>(), *type));
    if (!asset) return false;
    out = std::move(asset);
    return true;
  }
  static bool Write(const std::shared_ptr<T>& value, nlohmann::json& out, FieldWriter& w) {
    if (!value) {
      out = nullptr;
      return true;
    }
    const auto* asset = dynamic_cast<const DataAsset*>(value.get());
    if (!asset || asset->assetPath.empty()) {
      w.Error("the asset was made in code and has no file to name");
      return false;
    }
    out = asset->assetPath;
    return true;
  }
  static void Copy(std::shared_ptr<T>& dst, const std::shared_ptr<T>& src, const RefRemap&) { dst = src; }
};

// An object template field holds the template's path ("templates/rope.json").
template <>
struct FieldCodec<std::shared_ptr<const ObjectTemplate>> {
  static bool Read(const nlohmann::json& v, std::shared_ptr<const ObjectTemplate>& out, FieldReader& r) {
    if (v.is_null()) {
      out.reset();
      return true;
    }
    if (!v.is_string()) {
      r.Error("expected a template path, found " + JsonTypeName(v));
      return false;
    }
    auto loaded = r.LoadTemplate(v.get<std::string>());
    if (!loaded) return false;
    out = std::move(loaded);
    return true;
  }
  static bool Write(const std::shared_ptr<const ObjectTemplate>& value, nlohmann::json& out, FieldWriter& w) {
    if (!value) {
      out = nullptr;
      return true;
    }
    std::string path = w.TemplatePath(*value);
    if (path.empty()) {
      w.Error("the template was made in code and has no file to name");
      return false;
    }
    out = std::move(path);
    return true;
  }
  static void Copy(std::shared_ptr<const ObjectTemplate>& dst, const std::shared_ptr<const ObjectTemplate>& src,
                   const RefRemap&) {
    dst = src;
  }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static bool Read(const nlohmann::json& v, std::vector<E>& out, FieldReader& r) {
    if (!v.is_array()) {
      r.Error("expected a list, found " + JsonTypeName(v));
      return false;
    }
    // Elements are read in place: references resolve into them after the whole file is read.
    out.clear();
    out.resize(v.size());
    bool ok = true;
    for (size_t i = 0; i < v.size(); ++i) {
      FieldPath at(r, "[" + std::to_string(i) + "]");
      ok = FieldCodec<E>::Read(v[i], out[i], r) && ok;
    }
    return ok;
  }
  static bool Write(const std::vector<E>& value, nlohmann::json& out, FieldWriter& w)
    requires WritableField<E>
  {
    out = nlohmann::json::array();
    for (const E& element : value) {
      nlohmann::json written;
      if (!FieldCodec<E>::Write(element, written, w)) return false;
      out.push_back(std::move(written));
    }
    return true;
  }
  static void Copy(std::vector<E>& dst, const std::vector<E>& src, const RefRemap& remap) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) FieldCodec<E>::Copy(dst[i], src[i], remap);
  }
};

template <class S, class... F>
bool WriteMembers(const S& value, bool omitDefaults, nlohmann::json& out, FieldWriter& writer,
                  const Member<S, F>&... members) {
  const S defaults{};
  out = nlohmann::json::object();
  auto one = [&](const auto& member) {
    const auto& field = value.*member.field;
    if (omitDefaults && field == defaults.*member.field) return true;
    nlohmann::json written;
    if (!FieldCodec<std::remove_cvref_t<decltype(field)>>::Write(field, written, writer)) return false;
    out[member.name] = std::move(written);
    return true;
  };
  return (one(members) && ...);
}

}  // namespace airlift
