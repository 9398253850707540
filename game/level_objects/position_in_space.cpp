/*
 * Reads a pose key by key into a copy and hands it over only if every key was valid, so a failed
 * read leaves the caller's pose untouched.
 */
#include "game/level_objects/position_in_space.h"

namespace airlift {

bool FieldCodec<PositionInSpace>::Read(const nlohmann::json& v, PositionInSpace& out, FieldReader& r) {
  if (!v.is_object()) {
    r.Error("expected a pose { \"position\": [x, y, z], \"rotation\": [x, y, z] }, found " + JsonTypeName(v));
    return false;
  }
  // Starting from the current value lets a key that is left out keep what it had.
  PositionInSpace pose = out;
  bool ok = true;
  for (const auto& item : v.items()) {
    FieldPath at(r, item.key());
    if (item.key() == "position") {
      // The read stands before `&& ok` so that it still runs, and reports its own errors, after an
      // earlier key has failed.
      ok = FieldCodec<glm::vec3>::Read(item.value(), pose.position, r) && ok;
    } else if (item.key() == "rotation") {
      ok = ReadQuatEuler(item.value(), pose.rotation, r) && ok;
    } else {
      r.Error("unknown key of a pose (expected \"position\" or \"rotation\")");
      ok = false;
    }
  }
  if (ok) out = pose;
  return ok;
}

}  // namespace airlift
