#pragma once

// Reading the joints' small settings objects, such as "limits": {"min": -30, "max": 30}.
// Internal to the physics library.

#include <initializer_list>
#include <string>
#include <variant>

#include "engine/reflect/field_codec.h"

namespace airlift {

// One named member of a settings object.
struct SettingsMember {
  const char* name;
  std::variant<float*, bool*> field;
};

// Reads an object whose keys are among `members`; an unknown key or a bad value is an error
// that lists the keys expected.
inline bool ReadMembers(const nlohmann::json& v, FieldReader& r, std::initializer_list<SettingsMember> members) {
  std::string names;
  for (const SettingsMember& m : members) names += std::string(names.empty() ? "" : ", ") + m.name;
  if (!v.is_object()) {
    r.Error("expected an object with " + names + ", found " + JsonTypeName(v));
    return false;
  }
  bool ok = true;
  for (const auto& [key, value] : v.items()) {
    FieldPath at(r, key);
    const SettingsMember* found = nullptr;
    for (const SettingsMember& m : members) {
      if (key == m.name) found = &m;
    }
    if (!found) {
      r.Error("unknown field (expected " + names + ")");
      ok = false;
    } else if (float* const* f = std::get_if<float*>(&found->field)) {
      ok = FieldCodec<float>::Read(value, **f, r) && ok;
    } else {
      ok = FieldCodec<bool>::Read(value, *std::get<bool*>(found->field), r) && ok;
    }
  }
  return ok;
}


}  // namespace airlift
