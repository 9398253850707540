#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/platform/float_trig.h"
#include "engine/platform/portable.h"

namespace airlift {
namespace {

// Every float, natively against the desktop's C library: the recorded wins replay in the
// browser only while these stay equal (a newer glibc that rounds these otherwise shows here).
TEST(FloatTrigSlowTest, EqualsTheCLibraryForEveryFloat) {
  uint64_t differ[4] = {};
  for (uint64_t u = 0; u <= 0xffffffffull; ++u) {
    const float x = BitCast<float>(static_cast<uint32_t>(u));
    const float ours[] = {ArcCos(x), ArcSin(x), Sin(x), Cos(x)};
    const float theirs[] = {std::acos(x), std::asin(x), std::sin(x), std::cos(x)};
    for (int i = 0; i < 4; ++i) {
      const bool same = BitCast<uint32_t>(ours[i]) == BitCast<uint32_t>(theirs[i]) ||
                        (std::isnan(ours[i]) && std::isnan(theirs[i]));
      if (!same && differ[i]++ < 5) ADD_FAILURE() << "function " << i << " of " << std::hex << u;
    }
  }
  EXPECT_EQ(differ[0], 0u) << "acos";
  EXPECT_EQ(differ[1], 0u) << "asin";
  EXPECT_EQ(differ[2], 0u) << "sin";
  EXPECT_EQ(differ[3], 0u) << "cos";
}

}  // namespace
}  // namespace airlift
