#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/render_frame.h"

namespace airlift {

// The vertex of every lit surface. `param` carries per-surface shading hints: x is the
// distance along a rope (metres) and y the angle around it (turns), zero elsewhere.
struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec4 colour;
  glm::vec2 param;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles, counter-clockwise seen from outside

  void Clear() {
    vertices.clear();
    indices.clear();
  }
};

// Builds one of the unit primitives (see MeshKind) with white vertices.
MeshData BuildPrimitive(MeshKind kind);

}  // namespace airlift
