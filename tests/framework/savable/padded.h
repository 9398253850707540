#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Template::Scripts::Savable::test {

// `prefix` followed by zeros up to `size` bytes.
inline std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> prefix, std::size_t size) {
  prefix.resize(size, 0);
  return prefix;
}

}  // namespace Template::Scripts::Savable::test
