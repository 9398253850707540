#include "framework/savable/byte_readers.h"

namespace Template::Scripts::Savable {

std::string StringReader::Read() {
  // After damage the load is thrown away; nothing more needs decoding.
  if (!IsAbleToRead() || _reader.IsDamaged()) return {};
  const std::size_t start = _reader.Position();
  std::uint32_t length = 0;
  // At most 5 bytes: the fifth may not carry a continuation bit (checked below).
  for (int i = 0; i < 5; ++i) {
    if (_reader.Remaining() == 0) {
      _reader.MarkDamaged(start, "data ends inside a text's length prefix");
      return {};
    }
    const std::uint8_t byte = _reader.ReadByte();
    // The fifth byte carries bits 28 to 30 and nothing more: a length stays below 2^31 and the
    // prefix ends here.
    if (i == 4 && byte > 0x07) {
      _reader.MarkDamaged(start, "text length prefix longer than 5 bytes or beyond 2147483647");
      return {};
    }
    length |= std::uint32_t{byte & 0x7Fu} << (7 * i);
    if ((byte & 0x80) == 0) break;
  }
  if (length > _reader.Remaining()) {
    _reader.MarkDamaged(start, "data ends inside a text: " + std::to_string(length) + " bytes announced, " +
                                   std::to_string(_reader.Remaining()) + " left");
    return {};
  }
  return _reader.ReadText(length);
}

}  // namespace Template::Scripts::Savable
