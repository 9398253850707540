/*
 * Builds the warning logged when a NaN or infinite value is refused. The overloads turn a float,
 * vector or quaternion into text one component at a time, and Refuse adds the owner's name and the
 * entry. Testing the value and keeping the old one are left to the caller.
 */
#include "engine/core/finite_guard.h"

#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace airlift {
namespace {

std::string Number(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  std::string text = std::to_string(v);
  // "1.500000" reads as "1.5".
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  // The point stops the loop above, so "10.000000" becomes "10." and then "10", not "1".
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

void Refuse(const Component& at, std::string_view entry, const std::string& value) {
  // The component must already have an owner, as its name is read unchecked.
  std::string line = "'" + at.Owner().name + "': ";
  line += entry;
  line += " refused a NaN or infinite value " + value + "; ignored";
  Log::Warning(line);
}

}  // namespace

void RefuseNonFinite(const Component& at, std::string_view entry, float value) { Refuse(at, entry, Number(value)); }

void RefuseNonFinite(const Component& at, std::string_view entry, const glm::vec3& value) {
  Refuse(at, entry, "(" + Number(value.x) + ", " + Number(value.y) + ", " + Number(value.z) + ")");
}

void RefuseNonFinite(const Component& at, std::string_view entry, const glm::quat& value) {
  Refuse(at, entry,
         "(" + Number(value.x) + ", " + Number(value.y) + ", " + Number(value.z) + ", " + Number(value.w) + ")");
}

}  // namespace airlift
