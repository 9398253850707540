/*
 * Measures a rope as the sum of the distances between each element's two particles, and calls it
 * taut when that sum exceeds the rest length by the allowance.
 */
#include "engine/rope/rope_path.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/rope/rope_actor.h"

namespace airlift {

float PathLength(const RopeActor& rope) {
  float path = 0.0f;
  for (int i = 0; i < rope.ElementCount(); ++i) {
    const ParticleElement element = rope.Element(i);
    path += glm::distance(rope.ParticlePosition(element.first), rope.ParticlePosition(element.second));
  }
  return path;
}

bool IsTaut(const RopeActor& rope, float allowance) {
  const float rest = rope.RestLength();
  const float path = PathLength(rope);
  // With a rest length of 10 and an allowance of 0.005, the path must exceed 10.05.
  return rest > 0.0f && std::isfinite(path) && path > rest * (1.0f + allowance);
}

}  // namespace airlift
