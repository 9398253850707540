#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framework/savable/data_source.h"

namespace Template::Scripts::Savable {

// The binary file of a store, little-endian, sections without gaps: for each type in the order
// int32, uint32, int64, uint64, float32, float64, text: the count (uint16), every value, then
// every id (uint16). Zero fill follows up to 256 * 2^k bytes; readers ignore it.
class SavableFileFormat {
 public:
  struct Damage {
    std::size_t offset = 0;  // byte offset where decoding failed
    std::string what;
  };

  static std::vector<std::uint8_t> Encode(const DataSource& data);

  // Fills `data` from `bytes`. Numbers and ids that lie past the end read as 0 and texts there
  // as empty, so a file cut inside a number section still loads what it holds. A text that
  // the end of the data cuts off, or a malformed text length, cannot be told from random bytes:
  // the whole load is refused, `data` is left empty and the damage is returned.
  static std::optional<Damage> Decode(std::span<const std::uint8_t> bytes, DataSource& data);
};

}  // namespace Template::Scripts::Savable
