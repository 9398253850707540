#pragma once

#include <glm/glm.hpp>
#include <span>

#include "engine/render/mesh_data.h"

namespace airlift {

struct RopeTubeShape {
  int sides = 10;             // vertices around the tube
  int samplesPerSegment = 4;  // Catmull-Rom samples between two rope points
};

// Appends a smooth tube through `points` to `out` (vertices in world space, coloured):
// a uniform Catmull-Rom curve through the points, rings oriented by parallel transport so
// the tube never twists or flips where the rope bends, and rounded end caps. Allocates only
// when `out` has to grow.
void AppendRopeTube(std::span<const glm::vec3> points, float radius, const glm::vec4& colour,
                    const RopeTubeShape& shape, MeshData& out);

}  // namespace airlift
