#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

namespace airlift::testing {

// Pixels of a read-back frame, rows bottom-up like screen coordinates.
struct Pixels {
  std::vector<uint8_t> rgba;
  glm::ivec2 size{0};

  glm::ivec3 At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size.x) + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// The bounding box, in pixels from the bottom-left, of the matching pixels of a frame.
struct PixelBox {
  glm::vec2 min{1e9f};
  glm::vec2 max{-1e9f};
  int count = 0;
};

// Searches [from, to) of the frame, the whole frame by default.
inline PixelBox FindPixels(const Pixels& pixels, const std::function<bool(glm::ivec3)>& match,
                           glm::ivec2 from = glm::ivec2(0), glm::ivec2 to = glm::ivec2(-1)) {
  if (to.x < 0) to = pixels.size;
  from = glm::max(from, glm::ivec2(0));
  to = glm::min(to, pixels.size);
  PixelBox box;
  for (int y = from.y; y < to.y; ++y) {
    for (int x = from.x; x < to.x; ++x) {
      if (!match(pixels.At(x, y))) continue;
      ++box.count;
      box.min = glm::min(box.min, glm::vec2(x, y));
      box.max = glm::max(box.max, glm::vec2(x + 1, y + 1));
    }
  }
  return box;
}

inline bool IsRed(glm::ivec3 c) { return c.r > 90 && c.r > c.g + 50 && c.r > c.b + 50; }

}  // namespace airlift::testing
