#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/object.h"

namespace airlift {

class FieldReader;
class FieldWriter;
class RefRemap;

enum class TypeKind { Component, Asset, Object };
enum class InjectKind { In, Get };

// One editor field: read from data, copied when a tree is instantiated.
struct FieldInfo {
  std::string name;
  // Reads `value` into the field of `target`; reports problems through `reader`, returns false.
  std::function<bool(Object& target, const nlohmann::json& value, FieldReader& reader)> read;
  std::function<void(Object& target, const Object& source, const RefRemap& remap)> copy;
  // Puts the field's value of `source` in `out` as data files write it; false (and the reason
  // given to `writer`) when the value has no written form. Empty for field kinds that cannot
  // be written back (their codec has no Write).
  std::function<bool(const Object& source, nlohmann::json& out, FieldWriter& writer)> write;
};

// A field the bootstrap fills: `In` from the injection list, `Get` from the same object.
struct InjectionPoint {
  std::string name;
  InjectKind kind;
  std::type_index declaredType;
  std::function<void(Object& target, Object* value)> assign;
};

// A method data may call by name (button clicks, animation events).
struct MethodInfo {
  std::string name;
  std::function<void(Object& target)> call;
};

// Reads a data asset kept in a format of its own (not {"type": ..., fields}) from the file's
// text; each error is "file: json.path: what was expected". Null when the file is unusable.
using AssetParser = std::function<std::shared_ptr<Object>(std::string_view text, std::string_view fileName,
                                                          std::vector<std::string>& errors)>;

// The description of one registered type.
class TypeInfo {
 public:
  TypeInfo(std::string name, std::type_index type, TypeKind kind) : _name(std::move(name)), _type(type), _kind(kind) {}

  const std::string& Name() const { return _name; }
  std::type_index Type() const { return _type; }
  TypeKind Kind() const { return _kind; }
  // The registered base type, or null at the root of the registered tree.
  const TypeInfo* Base() const;
  bool IsA(const TypeInfo& other) const;
  bool CanCreate() const { return static_cast<bool>(_factory); }
  // Set for assets with a file format of their own.
  const AssetParser& Parser() const { return _parser; }
  std::unique_ptr<Object> Create() const { return _factory ? _factory() : nullptr; }

  // Own fields, then the bases'. Look-ups include base types.
  const FieldInfo* FindField(std::string_view name) const;
  const MethodInfo* FindMethod(std::string_view name) const;
  const std::vector<FieldInfo>& OwnFields() const { return _fields; }
  const std::vector<InjectionPoint>& OwnInjectionPoints() const { return _injections; }
  // Names of the callable methods, own first, then the bases'.
  std::vector<std::string> MethodNames() const;
  // Own points first, then each base's, up to the root.
  std::vector<const InjectionPoint*> InjectionPoints() const;
  void ForEachField(const std::function<void(const FieldInfo&)>& f) const;

 private:
  template <class C>
  friend class TypeBuilder;
  template <class C>
  friend struct TypeRegistration;
  friend class TypeRegistry;

  std::string _name;
  std::type_index _type;
  TypeKind _kind;
  std::optional<std::type_index> _baseType;
  std::function<std::unique_ptr<Object>()> _factory;
  AssetParser _parser;
  std::vector<FieldInfo> _fields;
  std::vector<InjectionPoint> _injections;
  std::vector<MethodInfo> _methods;
};

}  // namespace airlift
