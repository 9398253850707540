/*
 * Turns a polyline of rope points into a tube mesh. A smooth curve through the points is sampled
 * into rings of vertices, a normal carried from ring to ring keeps the tube from twisting, and
 * triangles then join neighbouring rings and close both ends. The rings must all be written before
 * the indices and caps, which find ring vertices by position from the first one appended.
 */
#include "engine/render/rope_tube.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace airlift {
namespace {

// Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the slope there, so adjoining
// segments meet without a kink.
glm::vec3 CatmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                     const glm::vec3& p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// Any unit vector perpendicular to `t`.
glm::vec3 AnyPerpendicular(const glm::vec3& t) {
  // Switching axis when `t` is nearly vertical keeps the cross product away from zero length,
  // which could not be normalized.
  const glm::vec3 axis = std::abs(t.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  return glm::normalize(glm::cross(t, axis));
}

}  // namespace

// Appends to `out` without clearing it, so several ropes can share one mesh. Fewer than two points
// or a non-positive radius adds nothing.
void AppendRopeTube(std::span<const glm::vec3> points, float radius, const glm::vec4& colour,
                    const RopeTubeShape& shape, MeshData& out) {
  const size_t count = points.size();
  if (count < 2 || radius <= 0.0f) return;
  const int sides = std::max(3, shape.sides);
  const int samples = std::max(1, shape.samplesPerSegment);
  // One vertex more than there are sides: the seam is stored twice, so its texture coordinate can
  // be 0 on one side and 1 on the other.
  const uint32_t ringStride = static_cast<uint32_t>(sides + 1);

  // The index is signed because the first segment asks for point -1.
  auto point = [&](ptrdiff_t i) {
    // Mirror the ends so the curve leaves the first and last point along the rope.
    if (i < 0) return 2.0f * points[0] - points[1];
    if (i >= static_cast<ptrdiff_t>(count)) {
      return 2.0f * points[count - 1] - points[count - 2];
    }
    return points[static_cast<size_t>(i)];
  };

  const uint32_t firstRing = static_cast<uint32_t>(out.vertices.size());
  glm::vec3 previousCentre = points[0];
  glm::vec3 previousTangent(0.0f);
  glm::vec3 firstTangent(0.0f);
  glm::vec3 normal(0.0f);
  float along = 0.0f;
  uint32_t rings = 0;
  const size_t totalSamples = (count - 1) * static_cast<size_t>(samples) + 1;
  for (size_t k = 0; k < totalSamples; ++k) {
    // The clamp puts the very last sample at the end of the last segment. With 3 points and 4
    // samples there are 9 rings; k = 8 gives segment 1, not 2, and t = 1.
    const size_t segment = std::min(k / static_cast<size_t>(samples), count - 2);
    const float t = static_cast<float>(k - segment * static_cast<size_t>(samples)) /
                    static_cast<float>(samples);
    const auto s = static_cast<ptrdiff_t>(segment);
    const glm::vec3 centre = CatmullRom(point(s - 1), point(s), point(s + 1), point(s + 2), t);
    // The tangent is a finite difference kept within this segment, so it becomes one-sided at t =
    // 0 and t = 1.
    const glm::vec3 ahead =
        CatmullRom(point(s - 1), point(s), point(s + 1), point(s + 2), std::min(t + 0.01f, 1.0f));
    const glm::vec3 behind =
        CatmullRom(point(s - 1), point(s), point(s + 1), point(s + 2), std::max(t - 0.01f, 0.0f));
    glm::vec3 tangent = ahead - behind;
    const float tangentLength = glm::length(tangent);
    if (tangentLength < 1e-8f) {
      // Coincident points: keep the previous frame.
      tangent = rings == 0 ? glm::vec3(0, 1, 0) : previousTangent;
    } else {
      tangent /= tangentLength;
    }
    if (rings == 0) {
      normal = AnyPerpendicular(tangent);
      firstTangent = tangent;
    } else {
      // Summed chord lengths, so the texture coordinate along the rope is in the units of the
      // points, not 0 to 1.
      along += glm::length(centre - previousCentre);
      // Parallel transport: turn the normal by the rotation that takes the previous
      // tangent to this one (Rodrigues' formula), then clean up rounding.
      const glm::vec3 axis = glm::cross(previousTangent, tangent);
      const float sine = glm::length(axis);
      // Nearly parallel tangents give no usable axis; the old normal is kept.
      if (sine > 1e-6f) {
        const glm::vec3 k = axis / sine;
        const float cosine = glm::dot(previousTangent, tangent);
        normal = normal * cosine + glm::cross(k, normal) * sine +
                 k * glm::dot(k, normal) * (1.0f - cosine);
      }
      normal -= tangent * glm::dot(normal, tangent);
      const float n = glm::length(normal);
      normal = n < 1e-6f ? AnyPerpendicular(tangent) : normal / n;
    }
    const glm::vec3 binormal = glm::cross(tangent, normal);
    for (int j = 0; j <= sides; ++j) {
      const float turn = static_cast<float>(j) / static_cast<float>(sides);
      const float a = glm::two_pi<float>() * turn;
      const glm::vec3 dir = normal * std::cos(a) + binormal * std::sin(a);
      out.vertices.push_back(MeshVertex{centre + dir * radius, dir, colour, {along, turn}});
    }
    previousCentre = centre;
    previousTangent = tangent;
    ++rings;
  }
  for (uint32_t r = 0; r + 1 < rings; ++r) {
    for (uint32_t j = 0; j < static_cast<uint32_t>(sides); ++j) {
      // `a + 1` and `b + 1` need no wrap-around at the last side, thanks to the repeated seam
      // vertex.
      const uint32_t a = firstRing + r * ringStride + j;
      const uint32_t b = a + ringStride;
      // Angles grow from normal towards binormal (= tangent x normal), counter-clockwise
      // seen from ahead, so this winding faces outwards.
      out.indices.insert(out.indices.end(), {a, b + 1, b, a, a + 1, b + 1});
    }
  }

  // Domed caps: a centre vertex pushed out along the tangent, fanned to the end rings.
  auto cap = [&](uint32_t ring, const glm::vec3& centre, const glm::vec3& outward, bool end) {
    // Taken before the push, so it is the index of the tip.
    const uint32_t tip = static_cast<uint32_t>(out.vertices.size());
    out.vertices.push_back(
        MeshVertex{centre + outward * radius * 0.6f, outward, colour, {end ? along : 0.0f, 0.0f}});
    for (uint32_t j = 0; j < static_cast<uint32_t>(sides); ++j) {
      const uint32_t a = firstRing + ring * ringStride + j;
      // The two ends face opposite ways, so the start cap reverses the order to keep its triangles
      // facing outwards.
      if (end) {
        out.indices.insert(out.indices.end(), {a, a + 1, tip});
      } else {
        out.indices.insert(out.indices.end(), {a, tip, a + 1});
      }
    }
  };
  cap(0, points[0], -firstTangent, false);
  cap(rings - 1, previousCentre, previousTangent, true);
}

}  // namespace airlift
