#include "engine/render/mip_chain.h"

#include <gtest/gtest.h>

#include <array>

namespace airlift {
namespace {

// One 2x2 block halved to one texel: rows top-down, so {a, b, c, d} is a b over c d.
struct BlockCase {
  std::array<uint8_t, 4> block;
  uint8_t expected;
};

// The values Mesa's software rasteriser gives these blocks with glGenerateMipmap: a
// rounded half-way blend across each row, then down. A plain rounded average of the
// four gives 1, 3, 41 and 31 for the first four.
TEST(MipChainTest, HalvesBlocksAsRoundedBlendsAcrossThenDown) {
  const BlockCase cases[] = {
      {{0, 0, 5, 0}, 2},      {{0, 0, 0, 13}, 4},     {{9, 10, 72, 73}, 42}, {{9, 2, 71, 42}, 32},
      {{7, 7, 7, 7}, 7},      {{255, 255, 255, 255}, 255}, {{0, 0, 0, 0}, 0}, {{0, 255, 0, 255}, 128},
      {{255, 0, 255, 0}, 128}, {{255, 0, 0, 0}, 64},
  };
  for (const BlockCase& c : cases) {
    const std::vector<MipLevel> chain = BuildMipChain(c.block, glm::ivec2(2, 2));
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].size, glm::ivec2(1, 1));
    EXPECT_EQ(chain[0].texels[0], c.expected)
        << int(c.block[0]) << " " << int(c.block[1]) << " / " << int(c.block[2]) << " " << int(c.block[3]);
  }
}

TEST(MipChainTest, RunsDownToOneTexelAndEachLevelHalvesTheOneAbove) {
  const glm::ivec2 size(8, 2);
  std::vector<uint8_t> base(16);
  for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<uint8_t>(i * 16);
  const std::vector<MipLevel> chain = BuildMipChain(base, size);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0].size, glm::ivec2(4, 1));
  EXPECT_EQ(chain[1].size, glm::ivec2(2, 1));
  EXPECT_EQ(chain[2].size, glm::ivec2(1, 1));
  // 0 16 32 ... over 128 144 ...: the first block blends 0,16 -> 8 and 128,144 -> 136,
  // then 8,136 -> 72.
  EXPECT_EQ(chain[0].texels[0], 72);
  // A one-texel-high level has no row below: it blends with itself.
  EXPECT_EQ(chain[1].texels[0], (chain[0].texels[0] + chain[0].texels[1] + 1) / 2);
  for (const MipLevel& level : chain) {
    EXPECT_EQ(level.texels.size(), static_cast<size_t>(level.size.x * level.size.y));
  }
}

TEST(MipChainTest, AnOddSizeRoundsDownAndDropsTheLastColumn) {
  // 3x1 halves to 1x1 (sizes round down, as GL's levels do) from the first two texels.
  const std::vector<uint8_t> base = {10, 20, 200};
  const std::vector<MipLevel> chain = BuildMipChain(base, glm::ivec2(3, 1));
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].size, glm::ivec2(1, 1));
  EXPECT_EQ(chain[0].texels[0], 15);
}

TEST(MipChainTest, NothingForAnEmptyOrShortImage) {
  const std::vector<uint8_t> few = {1, 2, 3};
  EXPECT_TRUE(BuildMipChain(few, glm::ivec2(2, 2)).empty());
  EXPECT_TRUE(BuildMipChain({}, glm::ivec2(0, 0)).empty());
  EXPECT_TRUE(BuildMipChain(few, glm::ivec2(1, 1)).empty());  // already one texel
}

}  // namespace
}  // namespace airlift
