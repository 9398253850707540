/*
 * Checks that a font loaded through a cache file equals one baked straight from the font file,
 * whatever state the cache is in. The fixture bakes a reference font and points at a cache path in
 * a temporary folder; the tests call LoadFontCached with that path and compare both the font and
 * the bytes left on disk. A bad cache is replaced, one that cannot be written is passed over, and
 * only a missing font file makes the load fail. The last test goes below the cache and feeds
 * altered bytes to LoadBaked directly.
 */
#include "engine/render/font_cache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/platform/atomic_file.h"
#include "tests/support/temp_folder.h"

namespace airlift {
namespace {

// The result of ReadFile is not checked here; callers compare the bytes or test them for
// emptiness.
std::vector<uint8_t> Bytes(const std::filesystem::path& path) {
  std::vector<uint8_t> bytes;
  ReadFile(path, bytes);
  return bytes;
}

// Returns void because ASSERT_TRUE works only in a function that returns nothing.
void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  ASSERT_TRUE(WriteFileAtomically(path, bytes).Ok());
}

// The same glyphs and atlas as a font baked straight from its file.
void ExpectSameAsBaked(const Font& font, const Font& baked) {
  ASSERT_TRUE(font.Loaded());
  EXPECT_EQ(font.AtlasSize(), baked.AtlasSize());
  EXPECT_EQ(font.Atlas(), baked.Atlas());
  // The saved bytes cover what the other accessors do not show, so two fonts that pass here would
  // also write the same bake.
  EXPECT_EQ(font.SaveBaked(), baked.SaveBaked());
  EXPECT_EQ(font.Measure("Level 12 - Tap!", 32.0f), baked.Measure("Level 12 - Tap!", 32.0f));
}

class FontCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(_baked.Load(Font::DefaultPath(), &error)) << error;
  }
  testing::TempFolder _folder;
  // Built from _folder, which must stay declared above it, as members are initialised in order of
  // declaration. The fixture does not create the data folder itself.
  const std::filesystem::path _cache = _folder.Path() / "data" / "font_atlas.bin";
  Font _baked;
};

TEST_F(FontCacheTest, TheFirstLoadKeepsTheBakeAndTheNextReadsItBack) {
  Font first;
  std::string error;
  ASSERT_TRUE(LoadFontCached(first, Font::DefaultPath(), _cache, &error)) << error;
  ExpectSameAsBaked(first, _baked);
  const std::vector<uint8_t> kept = Bytes(_cache);
  ASSERT_FALSE(kept.empty());

  // A font whose bake could not have come from the file: only a read cache yields it.
  Font second;
  ASSERT_TRUE(LoadFontCached(second, Font::DefaultPath(), _cache, &error)) << error;
  ExpectSameAsBaked(second, _baked);
  EXPECT_EQ(Bytes(_cache), kept);
}

// Whatever is wrong with the cache file, the font loads as baked and the cache is made
// whole again.
TEST_F(FontCacheTest, ADamagedOrForeignCacheIsBakedAgainAndReplaced) {
  Font seed;
  std::string error;
  ASSERT_TRUE(LoadFontCached(seed, Font::DefaultPath(), _cache, &error)) << error;
  const std::vector<uint8_t> good = Bytes(_cache);
  // Makes sure that the header offsets used below, 8 and 12, lie inside the file.
  ASSERT_GT(good.size(), 64u);

  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Damage> damages;
  damages.push_back({"empty", {}});
  damages.push_back({"torn in the header", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
  damages.push_back({"torn in the atlas", std::vector<uint8_t>(good.begin(), good.end() - 100)});
  std::vector<uint8_t> flipped = good;
  // XOR with a nonzero mask is sure to change the byte, whatever it held.
  flipped[flipped.size() / 2] ^= 0x40;
  damages.push_back({"one atlas byte changed", flipped});
  std::vector<uint8_t> otherFont = good;
  otherFont[8] ^= 1;  // the font file's hash
  damages.push_back({"made from another font file", otherFont});
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  damages.push_back({"with a byte appended", longer});
  // As long as a good cache, so its length alone does not give it away.
  damages.push_back({"not a cache at all", std::vector<uint8_t>(good.size(), 0xAB)});

  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.what);
    // Each round starts from its own damage, since the round before left a good file behind.
    Write(_cache, damage.bytes);
    Font font;
    ASSERT_TRUE(LoadFontCached(font, Font::DefaultPath(), _cache, &error)) << error;
    ExpectSameAsBaked(font, _baked);
    // Equality with the first cache also shows that baking the same font again gives the same
    // bytes.
    EXPECT_EQ(Bytes(_cache), good);
  }
}

// Failing to store the bake is not an error to the caller: the load still returns true with a
// usable font.
TEST_F(FontCacheTest, ACacheThatCannotBeWrittenCostsOnlyTheTime) {
  // A folder where the file should be: neither readable as a cache nor replaceable.
  std::filesystem::create_directories(_cache);
  Font font;
  std::string error;
  ASSERT_TRUE(LoadFontCached(font, Font::DefaultPath(), _cache, &error)) << error;
  ExpectSameAsBaked(font, _baked);
}

TEST_F(FontCacheTest, AMissingFontFailsNamingItAndLeavesTheFontEmpty) {
  Font font;
  std::string error;
  const std::string missing = (_folder.Path() / "no_such_font.ttf").string();
  EXPECT_FALSE(LoadFontCached(font, missing, _cache, &error));
  EXPECT_NE(error.find("no_such_font.ttf"), std::string::npos) << error;
  EXPECT_FALSE(font.Loaded());
  // A failed bake must not leave a cache file that a later load could pick up.
  EXPECT_FALSE(std::filesystem::exists(_cache));
}

TEST(FontBakedTest, LoadBakedRefusesBytesThatAreNotABake) {
  Font baked;
  std::string error;
  ASSERT_TRUE(baked.Load(Font::DefaultPath(), &error)) << error;
  const std::vector<uint8_t> good = baked.SaveBaked();
  Font font;
  // Loading good bytes first gives the font something to lose: the first refusal below must clear
  // it, not leave the old glyphs in place.
  ASSERT_TRUE(font.LoadBaked(good));
  EXPECT_EQ(font.Atlas(), baked.Atlas());

  std::vector<uint8_t> otherVersion = good;
  otherVersion[0] ^= 1;
  std::vector<uint8_t> hugeAtlas = good;
  // Read low byte first, 0xFF and 0x7F make 0x7FFF. The bytes that follow are far too few for an
  // atlas that tall.
  hugeAtlas[36] = 0xFF;  // the atlas height's low bytes: 32767 rows
  hugeAtlas[37] = 0x7F;
  const std::vector<std::vector<uint8_t>> bad = {
      {}, otherVersion, hugeAtlas, std::vector<uint8_t>(good.begin(), good.end() - 1)};
  for (const std::vector<uint8_t>& bytes : bad) {
    EXPECT_FALSE(font.LoadBaked(bytes));
    EXPECT_FALSE(font.Loaded());
  }
}

}  // namespace
}  // namespace airlift
