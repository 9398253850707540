#pragma once

#include <utility>

#include "engine/render/render_frame.h"

namespace airlift {

template <class E>
struct EnumNames;

// Data files name primitives in lower case: "mesh": "box".
template <>
struct EnumNames<MeshKind> {
  static constexpr std::pair<MeshKind, const char*> names[] = {{MeshKind::Box, "box"},
                                                               {MeshKind::Sphere, "sphere"},
                                                               {MeshKind::Capsule, "capsule"},
                                                               {MeshKind::Cylinder, "cylinder"},
                                                               {MeshKind::Plane, "plane"}};
};

// The scale that turns the unit primitive `kind` into one whose bounding box is `size`
// metres (the capsule and cylinder are two units tall).
glm::vec3 PrimitiveScaleForSize(MeshKind kind, const glm::vec3& size);

}  // namespace airlift
