#pragma once

// Velocity integration of the bodies before each world step. Internal to the physics library.

#include <vector>

#include <glm/glm.hpp>

namespace airlift {

class RigidBody;

// Dynamic bodies: v += (g + F/m) dt, v *= max(0, 1 - drag dt), and likewise for the angular
// velocity; kinematic bodies glide on towards their target. Bodies outside the world are skipped.
void IntegrateBodies(const std::vector<RigidBody*>& bodies, const glm::vec3& gravity, float dt);

// Puts the gliding kinematic bodies at the end of the step just simulated.
void FinishKinematicSteps(const std::vector<RigidBody*>& bodies);

}  // namespace airlift
