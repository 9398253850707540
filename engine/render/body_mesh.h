#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/color.h"
#include "engine/reflect/data_asset.h"
#include "engine/reflect/field_codec.h"
#include "engine/render/mesh_kind_names.h"

namespace airlift {

template <class C>
class TypeBuilder;

// One rigid piece of a body mesh, bound to one bone.
struct BodyPart {
  MeshKind mesh = MeshKind::Box;
  glm::vec3 size{1.0f};      // bounding box of the piece, metres
  Color color;
  std::string bone;          // a name from BodyMesh::bones
  glm::vec3 position{0.0f};  // offset from the bone, in the bone's frame, metres
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // relative to the bone
};

template <>
struct FieldCodec<BodyPart> {
  static bool Read(const nlohmann::json& v, BodyPart& out, FieldReader& r);
  static bool Write(const BodyPart& value, nlohmann::json& out, FieldWriter& w);
  static void Copy(BodyPart& dst, const BodyPart& src, const RefRemap&) { dst = src; }
};

// The stand-in for a skinned mesh (assets/meshes/*.json): the bind layout (`bones`, the
// names a skinned renderer's bone array is matched against, in order) and the body parts,
// each drawn rigidly at the bone it names. Shared by every renderer that names the file.
//
//   { "type": "BodyMesh", "bones": ["Hips", "Spine", "Head"],
//     "parts": [ { "mesh": "capsule", "size": [0.3, 0.5, 0.2], "color": "#f2b134",
//                  "bone": "Spine", "position": [0, 0.2, 0] } ] }
class BodyMesh final : public DataAsset {
 public:
  std::vector<std::string> bones;
  std::vector<BodyPart> parts;

  // Index of `bone` in `bones`, or -1.
  int BoneIndex(const std::string& bone) const;

  static void Describe(TypeBuilder<BodyMesh>& t);
};

}  // namespace airlift
