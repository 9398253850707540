#include "engine/platform/float_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/platform/portable.h"

namespace airlift {
namespace {

float FromBits(uint32_t bits) { return BitCast<float>(bits); }
uint32_t Bits(float value) { return BitCast<uint32_t>(value); }

struct Case {
  const char* function;
  uint32_t x, expected;  // float bits; expected: the desktop's C library (glibc)
};

float Ours(const char* function, float x) {
  const std::string name = function;
  if (name == "acos") return ArcCos(x);
  if (name == "asin") return ArcSin(x);
  if (name == "sin") return Sin(x);
  return Cos(x);
}

// The C library as this program links it: the web build's are ours.
float Linked(const char* function, float x) {
  const std::string name = function;
  if (name == "acos") return std::acos(x);
  if (name == "asin") return std::asin(x);
  if (name == "sin") return std::sin(x);
  return std::cos(x);
}

// Where the web build's C library (musl) rounds otherwise (one ulp), the reductions of
// large arguments, and the edges of each method's ranges. A ragdoll joint's cone angle
// (acos near 1) and a body's turn in one step (sin of a few thousandths) are among them.
const Case kCases[] = {
    {"acos", 0x3f7746ea, 0x3e860a94}, {"acos", 0x3f7dd083, 0x3e05e65a}, {"acos", 0x3f783005, 0x3e7da0f9},
    {"acos", 0xbf800000, 0x40490fdb}, {"acos", 0x00000000, 0x3fc90fdb}, {"acos", 0x32800000, 0x3fc90fdb},
    {"acos", 0xbf7746ea, 0x40384e88}, {"acos", 0x3f000000, 0x3f860a92}, {"acos", 0x3f800000, 0x00000000},
    {"asin", 0x39e8974f, 0x39e89750}, {"asin", 0x39e89751, 0x39e89752}, {"asin", 0x3f79999a, 0x3fac615c},
    {"asin", 0xbf400000, 0xbf591a99}, {"asin", 0x3f800000, 0x3fc90fdb},
    {"sin", 0x3b57a327, 0x3b57a30e},  {"sin", 0x3f000321, 0x3ef57cc1},  {"sin", 0x4255b0a9, 0xbc7d08a9},
    {"sin", 0x40490fdb, 0xb3bbbd2e},  {"sin", 0x49742400, 0xbeb33259},  {"sin", 0x7f7fffff, 0xbf0599b3},
    {"sin", 0xc1200000, 0x3f0b44f8},
    {"cos", 0x40000091, 0xbed51551},  {"cos", 0x42687a55, 0xb552257c},  {"cos", 0x418a3adb, 0xb7b4f770},
    {"cos", 0x42c80000, 0x3f5cc0ee},  {"cos", 0x49742400, 0x3f6fcefd},  {"cos", 0xc1200000, 0xbf56cd64},
};

TEST(FloatTrigTest, GivesTheDesktopLibrarysBitsWhereTheCLibrariesDisagree) {
  for (const Case& c : kCases) {
    const float x = FromBits(c.x);
    EXPECT_EQ(Bits(Ours(c.function, x)), c.expected) << c.function << " of " << std::hex << c.x;
    // Fails in the web build when its C library's own functions are linked instead.
    EXPECT_EQ(Bits(Linked(c.function, x)), c.expected) << "the C library's " << c.function << " of " << std::hex << c.x;
  }
}

TEST(FloatTrigTest, OutsideTheDomainAndForNaNGivesNaN) {
  for (const float x : {1.0000001f, -1.5f, INFINITY, NAN}) {
    EXPECT_TRUE(std::isnan(ArcCos(x))) << x;
    EXPECT_TRUE(std::isnan(ArcSin(x))) << x;
  }
  for (const float x : {INFINITY, -INFINITY, NAN}) {
    EXPECT_TRUE(std::isnan(Sin(x))) << x;
    EXPECT_TRUE(std::isnan(Cos(x))) << x;
  }
}

// Every 4099th float: natively a comparison with the desktop's C library (the exhaustive one
// is FloatTrigSlowTest); SinCos is the two apart.
TEST(FloatTrigTest, EqualsTheCLibraryOverASpreadOfFloats) {
  int differ = 0;
  for (uint64_t u = 0; u <= 0xffffffffull && differ < 20; u += 4099) {
    const float x = FromBits(static_cast<uint32_t>(u));
    float s, c;
    SinCos(x, &s, &c);
    const float ours[] = {ArcCos(x), ArcSin(x), Sin(x), Cos(x), s, c};
    const float theirs[] = {std::acos(x), std::asin(x), std::sin(x), std::cos(x), Sin(x), Cos(x)};
    for (int i = 0; i < 6; ++i) {
      if (Bits(ours[i]) == Bits(theirs[i]) || (std::isnan(ours[i]) && std::isnan(theirs[i]))) continue;
      ADD_FAILURE() << "function " << i << " of " << std::hex << u << ": " << Bits(ours[i]) << " against "
                    << Bits(theirs[i]);
      ++differ;
    }
  }
}

}  // namespace
}  // namespace airlift
