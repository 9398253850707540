#pragma once

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/rope/particle_simulation.h"

namespace airlift::test {

// Speed of the simulation's fastest particle, m/s.
inline float FastestParticle(const ParticleSimulation& sim) {
  float fastest = 0.0f;
  for (const glm::vec3& v : sim.Velocities()) fastest = std::max(fastest, glm::length(v));
  return fastest;
}

}  // namespace airlift::test
