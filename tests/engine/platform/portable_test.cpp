/*
 * Checks the small helpers that stand in for library features: bit casts, shortest number texts,
 * error texts and a rename that refuses to replace. The Text overloads wrap ShortestText for the
 * number tests. Values are compared as bits where == would hide a difference, as with signed zeros
 * and NaN.
 */
#include "engine/platform/portable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

std::string Text(float value) {
  char text[32];
  char* end = ShortestText(text, text + sizeof(text), value);
  return end ? std::string(text, end) : "<none>";
}

std::string Text(double value) {
  // Larger than for a float, as a double may need 17 significant digits to read back and a float
  // at most 9.
  char text[40];
  char* end = ShortestText(text, text + sizeof(text), value);
  return end ? std::string(text, end) : "<none>";
}

TEST(PortableTest, BitCastKeepsEveryBit) {
  EXPECT_EQ(BitCast<std::uint32_t>(1.0f), 0x3F800000u);
  // -0.0 equals 0.0 under ==, so the sign shows in the bits alone.
  EXPECT_EQ(BitCast<std::uint64_t>(-0.0), 0x8000000000000000ull);
  const float payloadNan = BitCast<float>(0x7FC01234u);
  EXPECT_TRUE(std::isnan(payloadNan));
  EXPECT_EQ(BitCast<std::uint32_t>(payloadNan), 0x7FC01234u);
  static_assert(BitCast<std::uint32_t>(2.0f) == 0x40000000u, "usable in constant expressions");
}

TEST(PortableTest, ShortestTextUsesTheFewestDigitsThatReadBack) {
  // The float overload matters: widened to double, 0.1f would need 0.10000000149011612.
  EXPECT_EQ(Text(0.1f), "0.1");
  EXPECT_EQ(Text(0.05f), "0.05");
  EXPECT_EQ(Text(0.1), "0.1");
  // One digit less is not enough: 0.3333333 is about 4.3e-8 away, more than half the 3.0e-8 step
  // between floats there, so it reads back as a neighbour.
  EXPECT_EQ(Text(1.0f / 3.0f), "0.33333334");
  EXPECT_EQ(Text(-2.5f), "-2.5");
}

TEST(PortableTest, ShortestTextReadsBackAsTheSameBitsForRandomValues) {
  // The fixed seed makes a failing value come up again in the next run.
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Random bits spread over the whole range of exponents, which evenly drawn numbers would not.
    // Infinities and NaN are skipped.
    const float f = BitCast<float>(static_cast<std::uint32_t>(random()));
    if (!std::isfinite(f)) continue;
    const std::string text = Text(f);
    EXPECT_EQ(BitCast<std::uint32_t>(std::strtof(text.c_str(), nullptr)), BitCast<std::uint32_t>(f)) << text;
    const double d = BitCast<double>((static_cast<std::uint64_t>(random()) << 32) | random());
    if (!std::isfinite(d)) continue;
    const std::string dText = Text(d);
    EXPECT_EQ(BitCast<std::uint64_t>(std::strtod(dText.c_str(), nullptr)), BitCast<std::uint64_t>(d)) << dText;
  }
  EXPECT_EQ(std::strtof(Text(std::numeric_limits<float>::denorm_min()).c_str(), nullptr),
            std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(std::strtof(Text(std::numeric_limits<float>::max()).c_str(), nullptr), std::numeric_limits<float>::max());
}

TEST(PortableTest, ShortestTextReportsATooSmallBuffer) {
  char text[3];
  // "0.123" takes five characters and the buffer has three.
  EXPECT_EQ(ShortestText(text, text + sizeof(text), 0.123f), nullptr);
}

TEST(PortableTest, ErrnoTextNamesTheError) {
  EXPECT_FALSE(ErrnoText(ENOENT).empty());
  EXPECT_NE(ErrnoText(ENOENT), ErrnoText(EACCES));
}

TEST(PortableTest, RenameExclusiveNeverReplacesAFile) {
  testing::TempFolder folder;
  const std::string from = (folder.Path() / "from").string();
  const std::string to = (folder.Path() / "to").string();
  std::ofstream(from) << "new";
  std::ofstream(to) << "old";
  errno = 0;
  EXPECT_FALSE(RenameExclusive(from.c_str(), to.c_str()));
  // Either refused because the target exists, or not possible in one step at all.
  EXPECT_TRUE(errno == EEXIST || errno == ENOSYS || errno == EINVAL) << errno;
  std::string kept;
  std::ifstream(to) >> kept;
  EXPECT_EQ(kept, "old");
}

}  // namespace
}  // namespace airlift
