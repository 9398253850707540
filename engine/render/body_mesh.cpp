/*
 * Registers the body mesh asset and converts its parts to and from JSON. Read and Write keep to
 * the same six keys and both insist on a bone name, so a part that Write accepts is not refused by
 * Read for lacking one.
 */
#include "engine/render/body_mesh.h"

#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<BodyMesh> registration("BodyMesh");
}  // namespace

bool FieldCodec<BodyPart>::Read(const nlohmann::json& v, BodyPart& out, FieldReader& r) {
  if (!v.is_object()) {
    r.Error("expected a body part { \"mesh\", \"size\", \"color\", \"bone\" }, found " +
            JsonTypeName(v));
    return false;
  }
  // Filled apart from `out`, which is assigned only when everything succeeded; a failed read
  // leaves the caller's part as it was.
  BodyPart part;
  bool ok = true;
  auto read = [&](const char* key, auto& field) {
    auto it = v.find(key);
    if (it == v.end()) return;
    FieldPath at(r, key);
    // Read stands before `&& ok` so that it still runs after an earlier failure, and one pass
    // reports the problems of all the keys.
    ok = FieldCodec<std::remove_reference_t<decltype(field)>>::Read(*it, field, r) && ok;
  };
  read("mesh", part.mesh);
  read("size", part.size);
  read("color", part.color);
  read("bone", part.bone);
  read("position", part.position);
  read("rotation", part.rotation);
  // Catches misspelt keys, which would otherwise leave a member silently at its default. A new
  // member needs its key here, in the reads above and in Write.
  for (auto it = v.begin(); it != v.end(); ++it) {
    const std::string& key = it.key();
    if (key != "mesh" && key != "size" && key != "color" && key != "bone" && key != "position" &&
        key != "rotation") {
      r.Error("unknown body part field '" + key + "'");
      ok = false;
    }
  }
  if (part.bone.empty()) {
    r.Error("a body part needs the name of its \"bone\"");
    ok = false;
  }
  if (ok) out = part;
  return ok;
}

// The reader starts from a new part, so members at their default are left out; the bone never
// is, as a part needs one.
bool FieldCodec<BodyPart>::Write(const BodyPart& value, nlohmann::json& out, FieldWriter& w) {
  if (value.bone.empty()) {
    w.Error("a body part needs the name of its \"bone\"");
    return false;
  }
  return WriteMembers(value, true, out, w, Member{"mesh", &BodyPart::mesh}, Member{"size", &BodyPart::size},
                      Member{"color", &BodyPart::color}, Member{"bone", &BodyPart::bone},
                      Member{"position", &BodyPart::position}, Member{"rotation", &BodyPart::rotation});
}

int BodyMesh::BoneIndex(const std::string& bone) const {
  // The first match wins if a name is repeated. Callers must test for -1 before using the result
  // as an index.
  for (size_t i = 0; i < bones.size(); ++i) {
    if (bones[i] == bone) return static_cast<int>(i);
  }
  return -1;
}

void BodyMesh::Describe(TypeBuilder<BodyMesh>& t) {
  t.Field("bones", &BodyMesh::bones);
  t.Field("parts", &BodyMesh::parts);
}

}  // namespace airlift
