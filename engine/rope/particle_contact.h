#pragma once

#include <glm/glm.hpp>

namespace airlift {

// One particle touching (or about to touch) one collider during a step; the list of
// these is what the solver's collision event publishes.
struct ParticleContact {
  int particle = -1;
  int collider = -1;        // the collider's `index` (its registry index), not its slot
  float distance = 0.0f;    // signed gap between particle sphere and surface, m; < 0 overlaps
  glm::vec3 normal{0.0f};   // unit, from the collider surface towards the particle
  glm::vec3 point{0.0f};    // closest point on the collider surface, solver space
};

}  // namespace airlift
