#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <vector>

namespace airlift {

// One level of a single-channel mip chain, rows top-down as in the source image.
struct MipLevel {
  glm::ivec2 size{0};
  std::vector<uint8_t> texels;
};

// The levels below `base` (`size` texels, one byte each) down to 1x1, made on the CPU so
// that uploading a texture costs no GPU passes (on a software driver glGenerateMipmap is
// a blit and a wait per level: most of a start's texture time).
//
// Each texel is the bilinear sample at the centre of its 2x2 block above: two rounded
// half-way blends across, then one down, in 8-bit steps. That is the box filter as Mesa's
// software rasteriser computes it, so the chain is the one glGenerateMipmap made there
// to the bit; elsewhere the filter is the driver's choice anyway. An odd edge repeats
// its last texel.
std::vector<MipLevel> BuildMipChain(std::span<const uint8_t> base, glm::ivec2 size);

}  // namespace airlift
