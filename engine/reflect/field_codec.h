#pragma once

#include <cstdint>
#include <limits>
#include <typeindex>
#include <utility>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/color.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/field_reader.h"

namespace airlift {

class ObjectTemplate;
class SceneObject;

// How a field type is read from JSON and copied into an instantiated tree. Specialise for new
// field types; Read reports through the reader and returns false on a bad value, leaving the
// field as it was.
template <class T, class Enable = void>
struct FieldCodec;

// Names for enum fields: specialise `EnumNames<E>::names` as an array of {value, "name"}.
template <class E>
struct EnumNames;

std::string JsonTypeName(const nlohmann::json& value);
bool ReadColor(const nlohmann::json& value, Color& out, FieldReader& reader);
bool ReadQuatEuler(const nlohmann::json& value, glm::quat& out, FieldReader& reader);
bool ReadFloats(const nlohmann::json& value, float* out, int count, FieldReader& reader);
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
  static void Copy(T& dst, const T& src, const RefRemap&) { dst = src; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static bool Read(const nlohmann::json& v, T& out, FieldReader& r) {
    if (!v.is_number()) {
      r.Error("expected a number, found " + JsonTypeName(v));
      return false;
    }
    out = v.get<T>();
    return true;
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
  static void Copy(V& dst, const V& src, const RefRemap&) { dst = src; }
};

// Rotations are written as Euler degrees [x, y, z] (or a quaternion [x, y, z, w]).
template <>
struct FieldCodec<glm::quat> {
  static bool Read(const nlohmann::json& v, glm::quat& out, FieldReader& r) { return ReadQuatEuler(v, out, r); }
  static void Copy(glm::quat& dst, const glm::quat& src, const RefRemap&) { dst = src; }
};

template <>
struct FieldCodec<Color> {
  static bool Read(const nlohmann::json& v, Color& out, FieldReader& r) { return ReadColor(v, out, r); }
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
  static void Copy(std::vector<E>& dst, const std::vector<E>& src, const RefRemap& remap) {
    dst.resize(src.size());
    for (size_t i = 0; i < src.size(); ++i) FieldCodec<E>::Copy(dst[i], src[i], remap);
  }
};

}  // namespace airlift
