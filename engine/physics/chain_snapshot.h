#pragma once

// Telling cheaply whether anything a pose is built from changed: the objects from a
// component's object up to its root, with their local poses and scales as last seen.
// Internal to the physics library.

#include <cstddef>
#include <vector>

#include "engine/physics/native.h"

namespace airlift {

// Records the chain above and including `o`.
void TakeChain(const SceneObject& o, std::vector<ChainLink>& chain);
// True when the chain above and including `o` is the recorded one: the same objects with the
// same scales, and the same local poses on the first `poseLinks` links.
bool ChainMatches(const SceneObject& o, const std::vector<ChainLink>& chain, size_t poseLinks);

}  // namespace airlift
