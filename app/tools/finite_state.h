#pragma once

#include <string>
#include <vector>

namespace airlift {

class Scene;

// What in `scene` holds a NaN or an infinity: every rigid body's position, rotation, velocity
// and angular velocity, and every live particle's position and velocity in the enabled rope
// solvers. One line each, naming the object by its path in the scene and the value:
//   rigid body 'Bots/Bot (1)/Hips': velocity (nan, 0, 0)
//   rope 'Level/Rope' particle 3 (solver 'Level/Solver' slot 17): position (0, inf, 0)
// Empty when every value is finite.
std::vector<std::string> NonFiniteState(Scene& scene);

}  // namespace airlift
