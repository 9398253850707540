#pragma once

// Telling cheaply whether anything a pose is built from changed: the objects from a
// component's object up to its root, with their local poses and scales as last seen and the
// Transform versions they were read at (a link whose version has not moved is not compared).
// Asked only for components whose Transform reported a change (Transform::Watch).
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
// True when the first `links` links of the recorded chain match in full and lead to `top`:
// the part of a collider's chain below its body, when the body vouches for the rest.
bool ChainMatchesUpTo(const SceneObject& o, const std::vector<ChainLink>& chain, size_t links, const SceneObject& top);

}  // namespace airlift
