#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Template::Scripts::Savable {

// A cursor over the bytes of one store file, shared by every typed reader of one load. Never
// reads past the end: callers check Remaining() first. A reader that meets bytes it cannot
// decode marks the data damaged; the first mark is kept.
class BinaryReader {
 public:
  explicit BinaryReader(std::span<const std::uint8_t> bytes) : _bytes(bytes) {}

  std::size_t Position() const { return _position; }
  std::size_t Remaining() const { return _bytes.size() - _position; }

  std::uint8_t ReadByte();
  // Little-endian unsigned integer of `size` bytes (at most 8).
  std::uint64_t ReadLittleEndian(std::size_t size);
  // `size` bytes as they stand.
  std::string ReadText(std::size_t size);

  void MarkDamaged(std::size_t offset, std::string what);
  bool IsDamaged() const { return _damaged; }
  // Byte offset of the first damage and what was found there.
  std::size_t DamageOffset() const { return _damageOffset; }
  const std::string& Damage() const { return _damage; }

 private:
  std::span<const std::uint8_t> _bytes;
  std::size_t _position = 0;
  bool _damaged = false;
  std::size_t _damageOffset = 0;
  std::string _damage;
};

}  // namespace Template::Scripts::Savable
