/*
 * Generates the built-in shapes as indexed triangles around the origin. Box and plane are made
 * from explicit corners, while sphere, capsule and the side of the cylinder are lists of rings
 * swept around the y axis. The helpers append to the mesh and offset their indices by the vertices
 * already there, so parts can be combined in one mesh. Front faces wind counter-clockwise seen
 * from outside.
 */
#include "engine/render/mesh_data.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace airlift {
namespace {

constexpr glm::vec4 kWhite{1.0f};

void AddVertex(MeshData& mesh, const glm::vec3& position, const glm::vec3& normal) {
  mesh.vertices.push_back(MeshVertex{position, normal, kWhite, glm::vec2(0.0f)});
}

// Splits the quad along the diagonal a-c; the corners must go around in order, and that order
// decides which side faces front.
void AddQuad(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

void BuildBox(MeshData& mesh) {
  // Six faces with their own normals so the edges stay sharp.
  const glm::vec3 normals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  for (const glm::vec3& n : normals) {
    // `u` must not be parallel to the normal, or the cross product would be zero, so the top and
    // bottom faces use x in place of y.
    const glm::vec3 u = std::abs(n.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    const glm::vec3 v = glm::cross(n, u);
    const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
    const glm::vec3 centre = n * 0.5f;
    AddVertex(mesh, centre - 0.5f * u - 0.5f * v, n);
    AddVertex(mesh, centre + 0.5f * u - 0.5f * v, n);
    AddVertex(mesh, centre + 0.5f * u + 0.5f * v, n);
    AddVertex(mesh, centre - 0.5f * u + 0.5f * v, n);
    // u x v = n only for some faces; order the quad so it faces outwards.
    if (glm::dot(glm::cross(u, v), n) > 0.0f) {
      AddQuad(mesh, base, base + 1, base + 2, base + 3);
    } else {
      AddQuad(mesh, base, base + 3, base + 2, base + 1);
    }
  }
}

// A surface of revolution about y: rings of (radius, y, normal radial part, normal y).
struct Ring {
  float radius;
  float y;
  float normalRadial;
  float normalY;
};

void BuildLathe(MeshData& mesh, const std::vector<Ring>& rings, int segments) {
  const uint32_t base = static_cast<uint32_t>(mesh.vertices.size());
  for (const Ring& ring : rings) {
    // The first column is repeated at the full turn, so a ring has segments + 1 vertices and no
    // index has to wrap around.
    for (int s = 0; s <= segments; ++s) {
      const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
      const glm::vec3 radial(std::cos(a), 0.0f, -std::sin(a));
      AddVertex(mesh, radial * ring.radius + glm::vec3(0, ring.y, 0),
                glm::normalize(radial * ring.normalRadial + glm::vec3(0, ring.normalY, 0)));
    }
  }
  const uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r + 1 < rings.size(); ++r) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // With 32 segments a ring takes 33 vertices: for base 0, ring 1 and segment 2, `a` is 35 and
      // `b`, straight above it, is 68.
      const uint32_t a = base + r * stride + s;
      const uint32_t b = a + stride;
      // Rings run bottom to top and angles counter-clockwise seen from above.
      AddQuad(mesh, a, a + 1, b + 1, b);
    }
  }
}

// Appends steps + 1 rings, from lower to higher y as BuildLathe expects. At a pole the radius
// shrinks to practically zero, so one triangle of each quad there has almost no area.
void AddHemisphereRings(std::vector<Ring>& rings, float radius, float centreY, bool top,
                        int steps) {
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    // Bottom: from the pole (-90 degrees) to the equator; top: from the equator to the pole.
    const float phi = top ? t * glm::half_pi<float>() : -glm::half_pi<float>() * (1.0f - t);
    rings.push_back(
        {radius * std::cos(phi), centreY + radius * std::sin(phi), std::cos(phi), std::sin(phi)});
  }
}

// A fan around a centre vertex. The rim gets its own vertices because its normals point along y,
// unlike those of a side wall at the same place. The index order flips with `up` to keep the front
// outwards.
void BuildDisc(MeshData& mesh, float y, float radius, bool up, int segments) {
  const uint32_t centre = static_cast<uint32_t>(mesh.vertices.size());
  const glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
  AddVertex(mesh, glm::vec3(0, y, 0), n);
  for (int s = 0; s <= segments; ++s) {
    const float a = glm::two_pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
    AddVertex(mesh, glm::vec3(std::cos(a) * radius, y, -std::sin(a) * radius), n);
  }
  for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
    if (up) {
      mesh.indices.insert(mesh.indices.end(), {centre, centre + 1 + s, centre + 2 + s});
    } else {
      mesh.indices.insert(mesh.indices.end(), {centre, centre + 2 + s, centre + 1 + s});
    }
  }
}

}  // namespace

MeshData BuildPrimitive(MeshKind kind) {
  MeshData mesh;
  constexpr int kSegments = 32;
  switch (kind) {
    case MeshKind::Box:
      BuildBox(mesh);
      break;
    case MeshKind::Sphere: {
      std::vector<Ring> rings;
      AddHemisphereRings(rings, 0.5f, 0.0f, false, 12);
      rings.pop_back();  // the equator is the first ring of the top half
      AddHemisphereRings(rings, 0.5f, 0.0f, true, 12);
      BuildLathe(mesh, rings, kSegments);
      break;
    }
    case MeshKind::Capsule: {
      std::vector<Ring> rings;
      // Both equators are kept here: the band BuildLathe makes between y -0.5 and 0.5 is the
      // straight side, and the whole capsule runs from -1 to 1.
      AddHemisphereRings(rings, 0.5f, -0.5f, false, 8);
      AddHemisphereRings(rings, 0.5f, 0.5f, true, 8);
      BuildLathe(mesh, rings, kSegments);
      break;
    }
    case MeshKind::Cylinder:
      BuildLathe(mesh, {{0.5f, -1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f}}, kSegments);
      BuildDisc(mesh, 1.0f, 0.5f, true, kSegments);
      BuildDisc(mesh, -1.0f, 0.5f, false, kSegments);
      break;
    case MeshKind::Plane:
      // A 10 x 10 square at y 0 whose front faces up only.
      AddVertex(mesh, {-5, 0, 5}, {0, 1, 0});
      AddVertex(mesh, {5, 0, 5}, {0, 1, 0});
      AddVertex(mesh, {5, 0, -5}, {0, 1, 0});
      AddVertex(mesh, {-5, 0, -5}, {0, 1, 0});
      AddQuad(mesh, 0, 1, 2, 3);
      break;
  }
  return mesh;
}

}  // namespace airlift
