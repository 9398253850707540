/*
 * Each read takes bytes at one shared position and moves it past them, so values must be read in
 * the order they were written. The asserts only restate the caller's bounds check and vanish when
 * NDEBUG is defined.
 */
#include "framework/savable/binary_reader.h"

#include <cassert>
#include <utility>

namespace Template::Scripts::Savable {

std::uint8_t BinaryReader::ReadByte() {
  assert(Remaining() >= 1);
  return _bytes[_position++];
}

std::uint64_t BinaryReader::ReadLittleEndian(std::size_t size) {
  assert(size <= 8 && Remaining() >= size);
  std::uint64_t value = 0;
  // The lowest byte comes first: 0x34 then 0x12 gives 0x1234.
  for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{_bytes[_position + i]} << (8 * i);
  _position += size;
  return value;
}

std::string BinaryReader::ReadText(std::size_t size) {
  assert(Remaining() >= size);
  std::string text(reinterpret_cast<const char*>(_bytes.data() + _position), size);
  _position += size;
  return text;
}

void BinaryReader::MarkDamaged(std::size_t offset, std::string what) {
  if (_damaged) return;
  _damaged = true;
  _damageOffset = offset;
  _damage = std::move(what);
}

}  // namespace Template::Scripts::Savable
