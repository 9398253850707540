/*
 * Holds the process-wide table of registered types and answers look-ups on it by name, C++ type or
 * live object. Registrations go through Add, which stores one TypeInfo and indexes it twice; the
 * type description is then filled in through the reference it returns. TypeInfo's own look-ups
 * start at the type itself and follow Base() upwards, each step going back through the registry.
 * The functions at the end use the same table to find components in an object or a scene by
 * registered name.
 */
#include "engine/reflect/type_registry.h"

#include <cassert>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"

namespace airlift {

TypeRegistry& TypeRegistry::Instance() {
  // Built on the first call, so registrations running as static initialisers in other source files
  // find it ready whichever of them runs first.
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = _byName.find(name);
  return it == _byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = _byType.find(type);
  return it == _byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (const auto& t : _types) out.push_back(t.get());
  return out;
}

TypeInfo& TypeRegistry::Add(std::string name, std::type_index type, TypeKind kind) {
  if (auto it = _byName.find(name); it != _byName.end()) {
    // Two types under one name would make data files ambiguous: a programmer's mistake.
    assert(it->second->Type() == type && "two types registered under one name");
    Log::Error("type name registered twice: " + name);
    return *it->second;
  }
  auto info = std::make_unique<TypeInfo>(name, type, kind);
  // The TypeInfo lives on the heap, so this reference and the pointers in both maps stay valid
  // when _types grows and moves its unique_ptrs.
  TypeInfo& ref = *info;
  _byName.emplace(std::move(name), &ref);
  // emplace keeps an existing entry: a C++ type added under a second name can be found by both
  // names, but a look-up by type still gives the first.
  _byType.emplace(type, &ref);
  _types.push_back(std::move(info));
  return ref;
}

const TypeInfo* FindTypeInfo(std::type_index type) { return TypeRegistry::Instance().Find(type); }
const TypeInfo* FindTypeInfo(const Object& object) { return TypeRegistry::Instance().Find(object); }
std::string TypeNameOf(const TypeInfo& type) { return type.Name(); }

const TypeInfo* TypeInfo::Base() const {
  // Only the base's type_index is stored and it is resolved at each call, so a derived type may
  // register before its base. An unregistered base gives null, which ends every walk up the chain
  // there.
  return _baseType ? TypeRegistry::Instance().Find(*_baseType) : nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  // Starts at this type, so a type counts as being itself. Comparing addresses is enough because
  // look-ups hand out the registry's own TypeInfo objects.
  for (const TypeInfo* t = this; t; t = t->Base()) {
    if (t == &other) return true;
  }
  return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  // Own fields are searched before the bases', so a derived field hides a base field of the same
  // name. ForEachField does no such hiding and visits both.
  for (const TypeInfo* t = this; t; t = t->Base()) {
    for (const FieldInfo& f : t->_fields) {
      if (f.name == name) return &f;
    }
  }
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
  for (const TypeInfo* t = this; t; t = t->Base()) {
    for (const MethodInfo& m : t->_methods) {
      if (m.name == name) return &m;
    }
  }
  return nullptr;
}

std::vector<std::string> TypeInfo::MethodNames() const {
  std::vector<std::string> out;
  for (const TypeInfo* t = this; t; t = t->Base()) {
    for (const MethodInfo& m : t->_methods) out.push_back(m.name);
  }
  return out;
}

std::vector<const InjectionPoint*> TypeInfo::InjectionPoints() const {
  std::vector<const InjectionPoint*> out;
  for (const TypeInfo* t = this; t; t = t->Base()) {
    for (const InjectionPoint& p : t->_injections) out.push_back(&p);
  }
  return out;
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& f) const {
  for (const TypeInfo* t = this; t; t = t->Base()) {
    for (const FieldInfo& field : t->_fields) f(field);
  }
}

Component* GetComponentByTypeName(const SceneObject& object, std::string_view typeName) {
  for (const auto& c : object.Components()) {
    // Goes by the concrete type of the component, so a component derived from `typeName` does not
    // match, and one with an unregistered type is passed over.
    const TypeInfo* info = TypeRegistry::Instance().Find(*c);
    if (info && info->Name() == typeName) return c.get();
  }
  return nullptr;
}

namespace {

void CollectByTypeName(const SceneObject& object, std::string_view typeName, std::vector<Ref<Component>>& out) {
  // An inactive object ends the descent, so its whole subtree is skipped.
  if (!object.ActiveInHierarchy()) return;
  for (const auto& component : object.Components()) {
    if (component->IsDestroying()) continue;
    const TypeInfo* type = TypeRegistry::Instance().Find(*component);
    if (type && type->Name() == typeName) out.emplace_back(component.get());
  }
  for (const auto& child : object.Children()) CollectByTypeName(*child, typeName, out);
}

}  // namespace

std::vector<Ref<Component>> FindComponentsByTypeName(const Scene& scene, std::string_view typeName) {
  std::vector<Ref<Component>> found;
  for (const auto& root : scene.Roots()) CollectByTypeName(*root, typeName, found);
  return found;
}

}  // namespace airlift
