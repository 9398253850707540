/*
 * Encodes values by appending their bytes to one growing buffer. Numbers are split into bytes by
 * shifting, so the result does not depend on the machine's byte order.
 */
#include "framework/savable/byte_writer.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/platform/portable.h"

namespace Template::Scripts::Savable {

void ByteWriter::WriteFloat(float value) { WriteLittleEndian(airlift::BitCast<std::uint32_t>(value), 4); }

void ByteWriter::WriteDouble(double value) { WriteLittleEndian(airlift::BitCast<std::uint64_t>(value), 8); }

void ByteWriter::WriteString(std::string_view text) {
  if (text.size() > 0x7FFFFFFFu) throw std::length_error("text of 2^31 bytes or more cannot be stored");
  std::uint8_t prefix[5];
  std::size_t used = 0;
  auto length = static_cast<std::uint32_t>(text.size());
  // Low 7 bits go first, and the high bit says another byte follows: 300 becomes 0xAC, 0x02. An
  // empty text still writes one zero byte.
  do {
    std::uint8_t group = length & 0x7Fu;
    length >>= 7;
    if (length != 0) group |= 0x80u;
    prefix[used++] = group;
  } while (length != 0);
  Append(prefix, used);
  Append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::vector<std::uint8_t> ByteWriter::TakeBuffer() {
  _size = 0;
  return std::exchange(_buffer, {});
}

void ByteWriter::WriteLittleEndian(std::uint64_t value, std::size_t size) {
  std::uint8_t bytes[8];
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  Append(bytes, size);
}

void ByteWriter::Append(const std::uint8_t* bytes, std::size_t size) {
  // With 250 bytes used of 256, adding 20 finds 6 free and doubles to 512.
  std::size_t capacity = _buffer.empty() ? kInitialCapacity : _buffer.size();
  while (capacity - _size < size) capacity *= 2;
  if (capacity != _buffer.size()) _buffer.resize(capacity, 0);
  // An empty text may have a null data pointer, which memcpy must not be given.
  if (size > 0) std::memcpy(_buffer.data() + _size, bytes, size);
  _size += size;
}

}  // namespace Template::Scripts::Savable
