#include "framework/savable/savable_file_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/platform/portable.h"
#include "framework/savable/binary_reader.h"
#include "framework/savable/byte_readers.h"
#include "framework/savable/byte_writer.h"
#include "tests/framework/savable/padded.h"

namespace Template::Scripts::Savable {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Padded;

// Six empty counts: every section before the texts.
Bytes SixEmptyCounts() { return Bytes(12, 0); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(SavableFileFormatTest, EncodesTheDocumentedExamples) {
  EXPECT_EQ(SavableFileFormat::Encode(DataSource{}), Bytes(256, 0)) << "an empty store";

  DataSource one;
  one.CountInts = 1;
  one.IntIds = {7};
  one.Ints = {42};
  EXPECT_EQ(SavableFileFormat::Encode(one), Padded({0x01, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x07, 0x00}, 256));

  DataSource accent;
  accent.CountString = 1;
  accent.StringIds = {3};
  accent.Strings = {"\xC3\xA9"};  // U+00E9
  EXPECT_EQ(SavableFileFormat::Encode(accent),
            Padded(Concat({SixEmptyCounts(), {0x01, 0x00, 0x02, 0xC3, 0xA9, 0x03, 0x00}}), 256));
}

// Values of a section come first, then its ids; every number little-endian.
TEST(SavableFileFormatTest, LaysOutEverySectionInOrder) {
  DataSource d;
  d.CountInts = 2, d.IntIds = {1, 2}, d.Ints = {-1, 0x01020304};
  d.CountUInts = 1, d.UIntIds = {0x0A0B}, d.UInts = {0xDEADBEEF};
  d.CountLong = 1, d.LongIds = {5}, d.Longs = {-2};
  d.CountULong = 1, d.ULongIds = {6}, d.ULongs = {0x0102030405060708};
  d.CountFloat = 1, d.FloatIds = {7}, d.Floats = {1.0f};
  d.CountDouble = 1, d.DoubleIds = {8}, d.Doubles = {-2.0};
  d.CountString = 2, d.StringIds = {9, 10}, d.Strings = {"", "hi"};
  const Bytes expected = Concat({
      {0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x02, 0x00},
      {0x01, 0x00, 0xEF, 0xBE, 0xAD, 0xDE, 0x0B, 0x0A},
      {0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05, 0x00},
      {0x01, 0x00, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0x06, 0x00},
      {0x01, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x07, 0x00},
      {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x08, 0x00},
      {0x02, 0x00, 0x00, 0x02, 'h', 'i', 0x09, 0x00, 0x0A, 0x00},
  });
  EXPECT_EQ(SavableFileFormat::Encode(d), Padded(expected, 256));
}

// The buffer starts at 256 bytes and doubles until the encoded sections fit.
TEST(SavableFileFormatTest, FileLengthIsTheSmallestPowerOfTwoTimes256) {
  struct Case {
    std::size_t textBytes;  // one text entry of this many bytes
    std::size_t fileSize;
  };
  // Fixed part: 14 count bytes, 2 id bytes, and a prefix of 1 byte (< 128), 2 (< 16384) or 3.
  const std::vector<Case> cases = {
      {0, 256},
      {127 - 0, 256},
      {256 - 14 - 2 - 2, 256},  // exactly 256 bytes
      {256 - 14 - 2 - 2 + 1, 512},
      {1000, 1024},
      {100000, 131072},
  };
  for (const Case& c : cases) {
    DataSource d;
    d.CountString = 1;
    d.StringIds = {1};
    d.Strings = {std::string(c.textBytes, 'x')};
    const Bytes file = SavableFileFormat::Encode(d);
    EXPECT_EQ(file.size(), c.fileSize) << c.textBytes << " text bytes";
    DataSource back;
    ASSERT_FALSE(SavableFileFormat::Decode(file, back));
    EXPECT_EQ(back.Strings, d.Strings);
  }
}

// Length prefixes: 7 bits per byte, low group first, high bit on all but the last byte.
TEST(SavableFileFormatTest, TextLengthPrefixesRoundTrip) {
  struct Case {
    std::size_t length;
    Bytes prefix;
  };
  const std::vector<Case> cases = {
      {0, {0x00}},
      {1, {0x01}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x80, 0x80, 0x01}},
  };
  for (const Case& c : cases) {
    ByteWriter writer;
    const std::string text(c.length, 'a');
    writer.WriteString(text);
    const Bytes buffer = writer.TakeBuffer();
    ASSERT_GE(buffer.size(), c.prefix.size() + c.length);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix)
        << "length " << c.length;
    BinaryReader reader(buffer);
    StringReader strings(reader);
    EXPECT_EQ(strings.Read(), text);
    EXPECT_EQ(reader.Position(), c.prefix.size() + c.length);
    EXPECT_FALSE(reader.IsDamaged());
  }
}

// Past the end every reader yields its zero and stays where it is.
TEST(SavableFileFormatTest, ReadersYieldZeroPastTheEnd) {
  const Bytes three{0x01, 0x02, 0x03};
  BinaryReader reader(three);
  IntReader ints(reader);
  UShortReader shorts(reader);
  DoubleReader doubles(reader);
  StringReader strings(reader);
  EXPECT_FALSE(ints.IsAbleToRead());
  EXPECT_EQ(ints.Read(), 0);
  EXPECT_EQ(reader.Position(), 0u);
  EXPECT_EQ(shorts.Read(), 0x0201);
  EXPECT_EQ(doubles.Read(), 0.0);
  EXPECT_EQ(shorts.Read(), 0);
  EXPECT_EQ(reader.Position(), 2u);
  // A prefix of 3 with no bytes after it: damage, not a text.
  EXPECT_EQ(strings.Read(), "");
  EXPECT_TRUE(reader.IsDamaged());
}

TEST(SavableFileFormatTest, NumbersRoundTripBitForBit) {
  DataSource d;
  d.CountInts = 2, d.IntIds = {0, 65535}, d.Ints = {std::numeric_limits<std::int32_t>::min(), 2147483647};
  d.CountUInts = 1, d.UIntIds = {1}, d.UInts = {4294967295u};
  d.CountLong = 2, d.LongIds = {1, 2}, d.Longs = {std::numeric_limits<std::int64_t>::min(), 1};
  d.CountULong = 1, d.ULongIds = {1}, d.ULongs = {std::numeric_limits<std::uint64_t>::max()};
  d.CountFloat = 4, d.FloatIds = {1, 2, 3, 4};
  d.Floats = {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
              airlift::BitCast<float>(0x7FC01234u)};  // a NaN with a payload
  d.CountDouble = 2, d.DoubleIds = {1, 2}, d.Doubles = {0.1, airlift::BitCast<double>(0xFFF8000000000001ull)};
  d.CountString = 2, d.StringIds = {4, 4}, d.Strings = {"ünïcødé ✓", std::string("nul\0inside", 10)};
  DataSource back;
  ASSERT_FALSE(SavableFileFormat::Decode(SavableFileFormat::Encode(d), back));
  EXPECT_EQ(back.Ints, d.Ints);
  EXPECT_EQ(back.IntIds, d.IntIds);
  EXPECT_EQ(back.UInts, d.UInts);
  EXPECT_EQ(back.Longs, d.Longs);
  EXPECT_EQ(back.ULongs, d.ULongs);
  ASSERT_EQ(back.Floats.size(), d.Floats.size());
  for (std::size_t i = 0; i < d.Floats.size(); ++i) {
    EXPECT_EQ(airlift::BitCast<std::uint32_t>(back.Floats[i]), airlift::BitCast<std::uint32_t>(d.Floats[i])) << i;
  }
  ASSERT_EQ(back.Doubles.size(), d.Doubles.size());
  for (std::size_t i = 0; i < d.Doubles.size(); ++i) {
    EXPECT_EQ(airlift::BitCast<std::uint64_t>(back.Doubles[i]), airlift::BitCast<std::uint64_t>(d.Doubles[i])) << i;
  }
  EXPECT_EQ(back.Strings, d.Strings);
  EXPECT_EQ(back.StringIds, d.StringIds);
  EXPECT_EQ(back.CountFloat, 4);
}

// A file cut inside number sections loads what it holds, zeros for the rest, and empty later
// sections.
TEST(SavableFileFormatTest, ShortFilesLoadLeniently) {
  struct Case {
    const char* name;
    Bytes file;
    std::vector<std::int32_t> ints;
    std::vector<std::uint16_t> intIds;
  };
  const std::vector<Case> cases = {
      {"no bytes", {}, {}, {}},
      {"one byte", {0x01}, {}, {}},
      {"count only", {0x02, 0x00}, {0, 0}, {0, 0}},
      // The second value needs 4 bytes and finds 2: it reads 0, and those 2 bytes become the
      // first id.
      {"cut inside a value", {0x02, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x05, 0x00}, {42, 0}, {5, 0}},
      {"cut inside the ids", {0x01, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x07}, {42}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataSource d;
    d.CountString = 5;  // must be overwritten
    ASSERT_FALSE(SavableFileFormat::Decode(c.file, d));
    EXPECT_EQ(d.Ints, c.ints);
    EXPECT_EQ(d.IntIds, c.intIds);
    EXPECT_EQ(d.CountInts, c.ints.size());
    EXPECT_EQ(d.CountUInts + d.CountLong + d.CountULong + d.CountFloat + d.CountDouble + d.CountString, 0);
    EXPECT_TRUE(d.Strings.empty());
  }

  // Texts past the end read as empty texts with id 0.
  DataSource d;
  ASSERT_FALSE(SavableFileFormat::Decode(Concat({SixEmptyCounts(), {0x02, 0x00}}), d));
  EXPECT_EQ(d.CountString, 2);
  EXPECT_EQ(d.Strings, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(d.StringIds, (std::vector<std::uint16_t>{0, 0}));
}

// A text the data cannot hold is damage: the load is refused as a whole, since the bytes read
// so far cannot be trusted either, and nothing is read past the end.
TEST(SavableFileFormatTest, DataEndingInsideATextRefusesTheLoad) {
  struct Case {
    const char* name;
    Bytes textSection;   // after the six number sections
    std::size_t offset;  // of the text's length prefix
    const char* what;
  };
  // One int entry (8 bytes) and five empty counts come first: the text count is at byte 18.
  const std::vector<Case> cases = {
      {"text bytes cut", {0x01, 0x00, 0x05, 'a', 'b'}, 20, "data ends inside a text: 5 bytes announced, 2 left"},
      {"second text cut", {0x02, 0x00, 0x01, 'a', 0x03, 'b'}, 22, "data ends inside a text"},
      {"prefix cut", {0x01, 0x00, 0x80}, 20, "data ends inside a text's length prefix"},
      {"prefix of six bytes", {0x01, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 20, "longer than 5 bytes"},
      {"prefix cut at five bytes", {0x01, 0x00, 0x80, 0x80, 0x80, 0x80}, 20, "inside a text's length prefix"},
      {"length of 2^31", {0x01, 0x00, 0x80, 0x80, 0x80, 0x80, 0x08}, 20, "beyond 2147483647"},
      {"huge length, few bytes", {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'x'}, 20, "2147483647 bytes announced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = Concat({{0x01, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x07, 0x00}, Bytes(10, 0), c.textSection});
    DataSource d;
    d.CountInts = 3;
    const auto damage = SavableFileFormat::Decode(file, d);
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage->offset, c.offset);
    EXPECT_NE(damage->what.find(c.what), std::string::npos) << damage->what;
    EXPECT_EQ(d.CountInts, 0);
    EXPECT_TRUE(d.Ints.empty());
    EXPECT_TRUE(d.Strings.empty());
  }
}

TEST(SavableFileFormatTest, EncodingACountThatDisagreesWithItsArraysThrows) {
  DataSource d;
  d.CountInts = 2;
  d.IntIds = {1};
  d.Ints = {1};
  EXPECT_THROW(SavableFileFormat::Encode(d), std::logic_error);
}

}  // namespace
}  // namespace Template::Scripts::Savable
