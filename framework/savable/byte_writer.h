#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Template::Scripts::Savable {

// The in-memory buffer a store file is encoded into. Its capacity starts at 256 bytes on the
// first write and doubles until a write fits, so the buffer handed out is 256 * 2^k bytes: the
// written bytes, then zeros.
class ByteWriter {
 public:
  static constexpr std::size_t kInitialCapacity = 256;

  void WriteUShort(std::uint16_t value) { WriteLittleEndian(value, 2); }
  void WriteInt(std::int32_t value) { WriteLittleEndian(static_cast<std::uint32_t>(value), 4); }
  void WriteUInt(std::uint32_t value) { WriteLittleEndian(value, 4); }
  void WriteLong(std::int64_t value) { WriteLittleEndian(static_cast<std::uint64_t>(value), 8); }
  void WriteULong(std::uint64_t value) { WriteLittleEndian(value, 8); }
  void WriteFloat(float value);
  void WriteDouble(double value);
  // UTF-8 byte count as a 7-bit variable-length integer, then the bytes. Throws
  // std::length_error for a text of 2^31 bytes or more, which the format cannot hold.
  void WriteString(std::string_view text);

  // Bytes written so far.
  std::size_t Size() const { return _size; }
  // The whole buffer (empty when nothing was written); the writer starts over empty.
  std::vector<std::uint8_t> TakeBuffer();

 private:
  void WriteLittleEndian(std::uint64_t value, std::size_t size);
  void Append(const std::uint8_t* bytes, std::size_t size);

  std::vector<std::uint8_t> _buffer;  // size() is the capacity; unwritten bytes are zero
  std::size_t _size = 0;
};

}  // namespace Template::Scripts::Savable
