#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/object.h"

namespace airlift {

class ObjectTemplate;
class SceneObject;

// What a field needs from whoever writes it back to a data file: the text that names a
// referenced object in that file, and a place for the reason a value cannot be written. The
// scene writer implements it.
class FieldWriter {
 public:
  virtual ~FieldWriter() = default;

  // Records why the current value cannot be written ("not a finite number").
  virtual void Error(const std::string& message) = 0;
  // The text a reference field holds for `target`: an object id or a path below one, ending in
  // ":TypeName" when `pick` (the field's own look-up on an object, as in
  // FieldReader::ResolveReference) would find another target there. Nullopt, with an error
  // recorded, when the file has no way to name the target.
  virtual std::optional<std::string> ReferenceText(const Object& target,
                                                   const std::function<Object*(SceneObject&)>& pick) = 0;
  // The path under the assets folder `objectTemplate` was loaded from; empty when made in code.
  virtual std::string TemplatePath(const ObjectTemplate& objectTemplate) = 0;
  // Whether the value is read over the type's defaults (a new component's field), so that a
  // struct read member by member in place may leave out members at their default. False where
  // it is read over another value (a template's part, under "set"): there every member is
  // written, or the omitted ones would keep the template's.
  virtual bool ReadsOverDefaults() const { return true; }
};

}  // namespace airlift
