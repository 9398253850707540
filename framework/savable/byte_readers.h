#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/platform/portable.h"
#include "framework/savable/binary_reader.h"
#include "framework/savable/i_byte_reader.h"

namespace Template::Scripts::Savable {

// Reads one little-endian number (IEEE 754 for the float types). At the end of the data it
// yields 0 and stays put, so a file that ends early loads as zeros instead of failing.
template <class T>
class NumberReader final : public IByteReader<T> {
  static_assert(std::is_arithmetic_v<T> && sizeof(T) <= 8);

 public:
  explicit NumberReader(BinaryReader& reader) : _reader(reader) {}

  bool IsAbleToRead() override { return _reader.Remaining() >= sizeof(T); }

  T Read() override {
    if (!IsAbleToRead()) return T{};
    const std::uint64_t bits = _reader.ReadLittleEndian(sizeof(T));
    if constexpr (std::is_same_v<T, float>) {
      return airlift::BitCast<float>(static_cast<std::uint32_t>(bits));
    } else if constexpr (std::is_same_v<T, double>) {
      return airlift::BitCast<double>(bits);
    } else {
      return static_cast<T>(bits);
    }
  }

 private:
  BinaryReader& _reader;
};

using UShortReader = NumberReader<std::uint16_t>;
using IntReader = NumberReader<std::int32_t>;
using UIntReader = NumberReader<std::uint32_t>;
using LongReader = NumberReader<std::int64_t>;
using ULongReader = NumberReader<std::uint64_t>;
using FloatReader = NumberReader<float>;
using DoubleReader = NumberReader<double>;

// Reads one text: its UTF-8 byte count as a 7-bit variable-length integer (at most 5 bytes,
// at most 2^31 - 1), then the bytes, kept as they stand. With no byte left it yields the empty
// text. A prefix or text cut off by the end of the data, or a malformed prefix, marks the data
// damaged and yields the empty text without reading past the end.
class StringReader final : public IByteReader<std::string> {
 public:
  explicit StringReader(BinaryReader& reader) : _reader(reader) {}

  bool IsAbleToRead() override { return _reader.Remaining() >= 1; }
  std::string Read() override;

 private:
  BinaryReader& _reader;
};

}  // namespace Template::Scripts::Savable
