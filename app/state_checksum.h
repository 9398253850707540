#pragma once

#include <cstdint>

namespace airlift {

class Scene;

// A hash of the bits of every scene object's world position, in tree order: two runs of one
// replay that end in the same state give the same value, on any platform.
std::uint64_t StateChecksum(const Scene& scene);

}  // namespace airlift
