#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/object.h"

namespace airlift {

class TypeInfo;
class SceneObject;
class ObjectTemplate;

// What a field needs from whoever reads a data file: error reporting at the current place,
// references resolved once every object exists, and assets by path. The asset loader
// implements it.
class FieldReader {
 public:
  virtual ~FieldReader() = default;

  // Records an error at the current JSON path ("expected a number, found a string").
  virtual void Error(const std::string& message) = 0;
  // Enters or leaves a nested place (an array index "[2]" or a key "speed") for messages.
  virtual void PushPath(const std::string& step) = 0;
  virtual void PopPath() = 0;

  // Resolves `text` (an object id, or a path below one, optionally ending in ":TypeName") once
  // all objects exist. `pick` chooses the target on the object found (the object itself or one
  // of its components) and `expected` names it for messages. `assign` receives the target, or
  // is not called when the reference dangles (the reader reports it then).
  virtual void ResolveReference(const std::string& text, const std::string& expected,
                                std::function<Object*(SceneObject&)> pick,
                                std::function<void(Object*)> assign) = 0;
  // For fields that hold a component: as ResolveReference, and `accepts` tells whether a
  // component named by ":TypeName" fits the field. Readers that do not check it keep the default.
  virtual void ResolveComponentReference(const std::string& text, const std::string& expected,
                                         std::function<Object*(SceneObject&)> pick,
                                         std::function<bool(const Object&)> accepts,
                                         std::function<void(Object*)> assign) {
    static_cast<void>(accepts);
    ResolveReference(text, expected, std::move(pick), std::move(assign));
  }
  // A data asset (type `type`) by path under the assets folder; null (and an error) on failure.
  virtual std::shared_ptr<Object> LoadAsset(const std::string& path, const TypeInfo& type) = 0;
  // An object template by path under the assets folder; null (and an error) on failure.
  virtual std::shared_ptr<const ObjectTemplate> LoadTemplate(const std::string& path) = 0;
};

// RAII for FieldReader::PushPath.
class FieldPath {
 public:
  FieldPath(FieldReader& reader, const std::string& step) : _reader(reader) { _reader.PushPath(step); }
  ~FieldPath() { _reader.PopPath(); }
  FieldPath(const FieldPath&) = delete;
  FieldPath& operator=(const FieldPath&) = delete;

 private:
  FieldReader& _reader;
};

// Maps objects of an original tree to their copies while a tree is instantiated; anything
// outside the copied tree maps to itself.
class RefRemap {
 public:
  virtual ~RefRemap() = default;
  virtual Object* Map(Object* original) const = 0;
};

class IdentityRemap final : public RefRemap {
 public:
  Object* Map(Object* original) const override { return original; }
};

}  // namespace airlift
