#include "engine/render/mip_chain.h"

#include <algorithm>

namespace airlift {
namespace {

// Halfway between p and q, rounded as an 8-bit lerp with weight 128/256 rounds:
// (d * 128 + 128) >> 8 with an arithmetic shift, so a negative step rounds down.
int Blend(int p, int q) { return p + (((q - p) * 128 + 128) >> 8); }

void Halve(std::span<const uint8_t> above, glm::ivec2 aboveSize, MipLevel& level) {
  const int w = aboveSize.x, h = aboveSize.y;
  level.size = glm::max(aboveSize / 2, glm::ivec2(1));
  level.texels.resize(static_cast<size_t>(level.size.x) * static_cast<size_t>(level.size.y));
  for (int y = 0; y < level.size.y; ++y) {
    const size_t row0 = static_cast<size_t>(std::min(2 * y, h - 1)) * static_cast<size_t>(w);
    const size_t row1 = static_cast<size_t>(std::min(2 * y + 1, h - 1)) * static_cast<size_t>(w);
    for (int x = 0; x < level.size.x; ++x) {
      const size_t x0 = static_cast<size_t>(std::min(2 * x, w - 1));
      const size_t x1 = static_cast<size_t>(std::min(2 * x + 1, w - 1));
      const int top = Blend(above[row0 + x0], above[row0 + x1]);
      const int bottom = Blend(above[row1 + x0], above[row1 + x1]);
      level.texels[static_cast<size_t>(y) * static_cast<size_t>(level.size.x) + static_cast<size_t>(x)] =
          static_cast<uint8_t>(Blend(top, bottom));
    }
  }
}

}  // namespace

std::vector<MipLevel> BuildMipChain(std::span<const uint8_t> base, glm::ivec2 size) {
  std::vector<MipLevel> levels;
  if (size.x <= 0 || size.y <= 0) return levels;
  if (base.size() < static_cast<size_t>(size.x) * static_cast<size_t>(size.y)) return levels;
  levels.reserve(32);  // more levels than any int size has: `above` must not move
  std::span<const uint8_t> above = base;
  glm::ivec2 aboveSize = size;
  while (aboveSize.x > 1 || aboveSize.y > 1) {
    levels.emplace_back();
    Halve(above, aboveSize, levels.back());
    above = levels.back().texels;
    aboveSize = levels.back().size;
  }
  return levels;
}

}  // namespace airlift
