#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/reflect/data_asset.h"
#include "engine/reflect/field_codec.h"
#include "engine/reflect/type_info.h"

namespace airlift {

class Scene;
class SceneObject;

// Every registered type, by simple name and by C++ type. Types register once, from their own
// source file, at load time (see TypeRegistration); the registry is process-wide by design.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  const TypeInfo* Find(const Object& object) const { return Find(std::type_index(typeid(object))); }
  template <class T>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  std::vector<const TypeInfo*> All() const;

  TypeInfo& Add(std::string name, std::type_index type, TypeKind kind);

 private:
  std::vector<std::unique_ptr<TypeInfo>> _types;
  // Looked up by a view of the name: a search builds no string.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, TypeInfo*, NameHash, std::equal_to<>> _byName;
  std::unordered_map<std::type_index, TypeInfo*> _byType;
};

// Fills the description of C inside C::Describe.
template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : _info(info) {}

  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, C>);
    _info._baseType = std::type_index(typeid(B));
    return *this;
  }

  // An editor field, spelled `name` in data files.
  template <class F>
  TypeBuilder& Field(std::string name, F C::*member) {
    FieldInfo field{std::move(name),
                    [member](Object& target, const nlohmann::json& value, FieldReader& reader) {
                      return FieldCodec<F>::Read(value, dynamic_cast<C&>(target).*member, reader);
                    },
                    [member](Object& target, const Object& source, const RefRemap& remap) {
                      FieldCodec<F>::Copy(dynamic_cast<C&>(target).*member, dynamic_cast<const C&>(source).*member,
                                          remap);
                    },
                    nullptr};
    if constexpr (WritableField<F>) {
      field.write = [member](const Object& source, nlohmann::json& out, FieldWriter& writer) {
        return FieldCodec<F>::Write(dynamic_cast<const C&>(source).*member, out, writer);
      };
    }
    _info._fields.push_back(std::move(field));
    return *this;
  }

  // Filled from the injection list with the first object whose concrete type is exactly T.
  template <class T>
  TypeBuilder& In(std::string name, Ref<T> C::*member) {
    return Inject(std::move(name), InjectKind::In, member);
  }
  // Filled with the component of type T on the same object, found by T's simple name; empty
  // when there is none.
  template <class T>
  TypeBuilder& Get(std::string name, Ref<T> C::*member) {
    return Inject(std::move(name), InjectKind::Get, member);
  }

  // The asset is read from its file by `parser` instead of field by field.
  TypeBuilder& Parser(AssetParser parser) {
    _info._parser = std::move(parser);
    return *this;
  }

  TypeBuilder& Method(std::string name, void (C::*method)()) {
    _info._methods.push_back(MethodInfo{std::move(name), [method](Object& target) {
                                          (dynamic_cast<C&>(target).*method)();
                                        }});
    return *this;
  }

 private:
  template <class T>
  TypeBuilder& Inject(std::string name, InjectKind kind, Ref<T> C::*member) {
    _info._injections.push_back(InjectionPoint{std::move(name), kind, std::type_index(typeid(T)),
                                               [member](Object& target, Object* value) {
                                                 (dynamic_cast<C&>(target).*member).Reset(dynamic_cast<T*>(value));
                                               }});
    return *this;
  }
  TypeInfo& _info;
};

// Registers C under `name` when its library loads. One line in C's source file:
//   static const airlift::TypeRegistration<RigidBody> registration("RigidBody");
// C describes itself in `static void Describe(airlift::TypeBuilder<C>&)` when it has fields,
// injection points, methods or a registered base.
template <class C>
struct TypeRegistration {
  explicit TypeRegistration(const char* name) {
    TypeKind kind = TypeKind::Object;
    if constexpr (std::is_base_of_v<Component, C>) kind = TypeKind::Component;
    if constexpr (std::is_base_of_v<DataAsset, C>) kind = TypeKind::Asset;
    TypeInfo& info = TypeRegistry::Instance().Add(name, std::type_index(typeid(C)), kind);
    if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
      info._factory = [] { return std::unique_ptr<Object>(new C()); };
    }
    if constexpr (requires(TypeBuilder<C>& b) { C::Describe(b); }) {
      TypeBuilder<C> builder(info);
      C::Describe(builder);
    }
  }
};

// The first component of `object` whose registered simple name is exactly `typeName`.
Component* GetComponentByTypeName(const SceneObject& object, std::string_view typeName);
// Every component of the scene whose registered simple name is exactly `typeName`, on active
// objects and not being destroyed, in scene order (each object's own, then its children's).
std::vector<Ref<Component>> FindComponentsByTypeName(const Scene& scene, std::string_view typeName);

}  // namespace airlift
