#pragma once

#include <string>

namespace airlift {

class Scene;

// How the level of a scene stands, in one line: "won, 2 of 2 bots fastened",
// "lost, 1 of 3 bots fastened" or "undecided, 0 of 2 bots fastened"; empty when the scene has
// no level controller. Printed after an unattended run so that a replay can be judged by
// its end.
std::string LevelReport(const Scene& scene);

// The scene's level has been won or lost (false without a level controller).
bool LevelDecided(const Scene& scene);

}  // namespace airlift
