/*
 * Turns a store into bytes and back, one section per value type. Encode and Decode walk the seven
 * types in the same order, and nothing in the bytes names a type, so a change of order or width on
 * one side must be made on the other too. SavableThread calls Decode from ReadFile and Encode from
 * WriteFile.
 */
#include "framework/savable/savable_file_format.h"

#include <stdexcept>

#include "framework/savable/binary_reader.h"
#include "framework/savable/byte_readers.h"
#include "framework/savable/byte_writer.h"
#include "framework/savable/savable_api_utils.h"

namespace Template::Scripts::Savable {
namespace {

// A mismatch throws before the file is touched, since SavableThread encodes the whole store before
// it calls WriteBytes. One int32 entry with id 7 and value 5 becomes 01 00, 05 00 00 00, 07 00.
template <class T, class Write>
void EncodeSection(ByteWriter& writer, std::uint16_t count, const std::vector<std::uint16_t>& ids,
                   const std::vector<T>& values, Write write) {
  // The count must describe exactly the arrays that follow it.
  if (ids.size() != count || values.size() != count) throw std::logic_error("store section count mismatch");
  writer.WriteUShort(count);
  for (const T& value : values) write(value);
  for (std::uint16_t id : ids) writer.WriteUShort(id);
}

template <class T>
void DecodeSection(UShortReader& idReader, IByteReader<T>& valueReader, std::uint16_t& count,
                   std::vector<std::uint16_t>& ids, std::vector<T>& values) {
  // Past the end of the data this reads 0, so a missing section loads as an empty one.
  count = idReader.Read();
  values = SavableAPIUtils::Create(count, valueReader);
  // Ids follow the values, so a cut here costs only ids: with a count of 3 and just id 7 left,
  // they load as 7, 0, 0.
  ids = SavableAPIUtils::Create(count, idReader);
}

}  // namespace

std::vector<std::uint8_t> SavableFileFormat::Encode(const DataSource& d) {
  ByteWriter w;
  EncodeSection(w, d.CountInts, d.IntIds, d.Ints, [&](std::int32_t v) { w.WriteInt(v); });
  EncodeSection(w, d.CountUInts, d.UIntIds, d.UInts, [&](std::uint32_t v) { w.WriteUInt(v); });
  EncodeSection(w, d.CountLong, d.LongIds, d.Longs, [&](std::int64_t v) { w.WriteLong(v); });
  EncodeSection(w, d.CountULong, d.ULongIds, d.ULongs, [&](std::uint64_t v) { w.WriteULong(v); });
  EncodeSection(w, d.CountFloat, d.FloatIds, d.Floats, [&](float v) { w.WriteFloat(v); });
  EncodeSection(w, d.CountDouble, d.DoubleIds, d.Doubles, [&](double v) { w.WriteDouble(v); });
  EncodeSection(w, d.CountString, d.StringIds, d.Strings, [&](const std::string& v) { w.WriteString(v); });
  return w.TakeBuffer();
}

std::optional<SavableFileFormat::Damage> SavableFileFormat::Decode(std::span<const std::uint8_t> bytes,
                                                                   DataSource& data) {
  BinaryReader reader(bytes);
  UShortReader ids(reader);
  IntReader ints(reader);
  UIntReader uints(reader);
  LongReader longs(reader);
  ULongReader ulongs(reader);
  FloatReader floats(reader);
  DoubleReader doubles(reader);
  StringReader strings(reader);

  // Filled aside, so an exception midway leaves `data` as it was.
  DataSource loaded;
  DecodeSection(ids, ints, loaded.CountInts, loaded.IntIds, loaded.Ints);
  DecodeSection(ids, uints, loaded.CountUInts, loaded.UIntIds, loaded.UInts);
  DecodeSection(ids, longs, loaded.CountLong, loaded.LongIds, loaded.Longs);
  DecodeSection(ids, ulongs, loaded.CountULong, loaded.ULongIds, loaded.ULongs);
  DecodeSection(ids, floats, loaded.CountFloat, loaded.FloatIds, loaded.Floats);
  DecodeSection(ids, doubles, loaded.CountDouble, loaded.DoubleIds, loaded.Doubles);
  DecodeSection(ids, strings, loaded.CountString, loaded.StringIds, loaded.Strings);

  // One check serves all seven sections, because they share this reader.
  if (reader.IsDamaged()) {
    data = DataSource{};
    return Damage{reader.DamageOffset(), reader.Damage()};
  }
  data = std::move(loaded);
  return std::nullopt;
}

}  // namespace Template::Scripts::Savable
