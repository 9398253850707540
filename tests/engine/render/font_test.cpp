/*
 * Checks text measuring, glyph layout, UTF-8 decoding and load failures on the default font, using
 * the CPU side alone. Measure gives the extent of a text at a size in pixels, and Layout places
 * one quad per visible glyph inside a box using that same extent, so the layout test can derive
 * its bounds from Measure.
 */
#include "engine/render/font.h"

#include <gtest/gtest.h>

namespace airlift {
namespace {

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(_font.Load(Font::DefaultPath(), &error)) << error;
  }
  Font _font;
};

TEST_F(FontTest, MeasureScalesWithSizeAndStacksLines) {
  const glm::vec2 small = _font.Measure("Reset level", 20.0f);
  const glm::vec2 large = _font.Measure("Reset level", 40.0f);
  EXPECT_GT(small.x, 0.0f);
  EXPECT_NEAR(large.x, 2.0f * small.x, 1e-3f);
  // One line is exactly as tall as the text size, whichever letters it holds. A second line adds
  // one LineAdvance, and the width is that of the widest line.
  EXPECT_FLOAT_EQ(small.y, 20.0f);
  const glm::vec2 two = _font.Measure("Reset\nlevel", 20.0f);
  EXPECT_NEAR(two.y, 20.0f + _font.LineAdvance(20.0f), 1e-4f);
  EXPECT_LT(two.x, small.x);
  EXPECT_GT(_font.Measure("WWW", 20.0f).x, _font.Measure("iii", 20.0f).x);
}

TEST_F(FontTest, LaidOutGlyphsStayInsideTheirAlignedBox) {
  const std::string text = "Level 12 - Tap!";
  const float size = 32.0f;
  const glm::vec2 measured = _font.Measure(text, size);
  const glm::vec2 box(400.0f, 120.0f);
  const glm::vec2 origin(50.0f, 70.0f);
  const TextAlign aligns[] = {TextAlign::Start, TextAlign::Centre, TextAlign::End};
  for (TextAlign ax : aligns) {
    for (TextAlign ay : aligns) {
      std::vector<GlyphQuad> quads;
      _font.Layout(text, size, origin, box, ax, ay, quads);
      ASSERT_EQ(quads.size(), 12u);  // every character but the three spaces
      // The slack is the box less the measured text. Start leaves all of it after the text, Centre
      // puts half before it and End the whole. Vertically, Start is the bottom of the box.
      const float left = origin.x + (ax == TextAlign::Start    ? 0.0f
                                     : ax == TextAlign::Centre ? 0.5f * (box.x - measured.x)
                                                               : box.x - measured.x);
      const float bottom = origin.y + (ay == TextAlign::Start    ? 0.0f
                                       : ay == TextAlign::Centre ? 0.5f * (box.y - measured.y)
                                                                 : box.y - measured.y);
      // The distance-field padding lets quads reach a few pixels past the ink.
      const float pad = 6.0f * size / Font::kBakeSize;
      for (const GlyphQuad& q : quads) {
        EXPECT_GE(q.min.x, left - pad);
        EXPECT_LE(q.max.x, left + measured.x + pad);
        EXPECT_GE(q.min.y, bottom - pad);
        EXPECT_LE(q.max.y, bottom + measured.y + pad);
      }
    }
  }
}

// The string ends after two bytes of a three-byte sequence, and the pair counts as one question
// mark. The complete pair for an accented e must measure as one glyph, close to a plain e; taken
// as two characters it would overshoot the 2 pixel tolerance.
TEST_F(FontTest, MalformedUtf8DrawsAsFallbackWithoutReadingPastTheEnd) {
  const std::string broken = std::string("ok") + "\xE2\x82";  // truncated sequence
  EXPECT_NEAR(_font.Measure(broken, 20.0f).x, _font.Measure("ok?", 20.0f).x, 1e-4f);
  EXPECT_NEAR(_font.Measure("caf\xC3\xA9", 20.0f).x, _font.Measure("cafe", 20.0f).x, 2.0f);
}

TEST(FontLoad, MissingOrBrokenFileNamesThePathAndMeasuresZero) {
  Font font;
  std::string error;
  EXPECT_FALSE(font.Load("/nonexistent/font.ttf", &error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
  // An unloaded font can still be measured: the answer is zero.
  EXPECT_EQ(font.Measure("abc", 20.0f), glm::vec2(0.0f));
  // A file that is not a font.
  EXPECT_FALSE(font.Load(AIRLIFT_SOURCE_DIR "/CMakeLists.txt", &error));
  // The same string held the first failure's message, so this also shows that it was replaced.
  EXPECT_NE(error.find("CMakeLists.txt"), std::string::npos);
  EXPECT_FALSE(font.Loaded());
}

}  // namespace
}  // namespace airlift
