/*
 * Turns a TrueType font into a single distance-field atlas plus metrics per glyph, then uses those
 * metrics to measure and place UTF-8 text. Glyphs sit in one fixed order shared by the bake, the
 * lookup and the saved bytes, so a position in the glyph list means the same character in all
 * three. A font is filled either by baking font bytes or by restoring an earlier bake, and both
 * paths empty it first. Text calls split the input at line breaks, decode it into codepoints, look
 * up each glyph and scale its bake pixels to the requested size.
 */
#include "engine/render/font.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/platform/portable.h"

namespace airlift {
namespace {

constexpr uint32_t kFallback = '?';
constexpr int kPadding = 5;  // bake pixels of distance field around each glyph
constexpr int kAtlasWidth = 512;
constexpr uintmax_t kMaxFontBytes = 64u << 20;

// Baked: printable ASCII, Latin-1, and the few symbols UI text tends to use (dashes,
// curly quotes, bullet, ellipsis, euro, arrows, star).
constexpr uint32_t kExtraCodepoints[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D,
                                         0x2022, 0x2026, 0x20AC, 0x2122, 0x2190, 0x2191,
                                         0x2192, 0x2193, 0x2605, 0x2713};
constexpr int kExtraCount = static_cast<int>(std::size(kExtraCodepoints));
constexpr int kGlyphCount = 95 + 96 + kExtraCount;

// Maps a codepoint to its slot: ASCII takes 0..94, Latin-1 95..190, and the extras follow from
// 191. The euro sign, ninth of the extras, lands at 191 + 8 = 199. Returns -1 for a character that
// is not baked, which GlyphOf replaces with the fallback.
int GlyphIndex(uint32_t codepoint) {
  if (codepoint >= 32 && codepoint <= 126) return static_cast<int>(codepoint - 32);
  if (codepoint >= 160 && codepoint <= 255) return static_cast<int>(codepoint - 160 + 95);
  for (int i = 0; i < kExtraCount; ++i) {
    if (kExtraCodepoints[i] == codepoint) return 95 + 96 + i;
  }
  return -1;
}

// Inverse of GlyphIndex for indices 0 to kGlyphCount - 1; the two must change together, or glyphs
// are baked into slots where the lookup expects other characters. The extras table is read without
// a bounds check.
uint32_t CodepointOf(int index) {
  if (index < 95) return static_cast<uint32_t>(index + 32);
  if (index < 95 + 96) return static_cast<uint32_t>(index - 95 + 160);
  return kExtraCodepoints[index - 95 - 96];
}

// Decodes one UTF-8 character at `i` and advances past it; malformed bytes read as
// the fallback so that damaged text still draws.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
  // The cast to unsigned matters: char may be signed, and a byte of 0x80 or above would then turn
  // negative. The caller must pass `i` below text.size(), since the first byte is read unchecked.
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b0 = byte(i);
  int extra = 0;
  uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    // The lead byte gives the number of continuation bytes and the top bits of the codepoint. C3
    // A9 starts with 3, and the loop below makes (3 << 6) | 0x29 = 233, which is é.
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else {
    ++i;
    return kFallback;
  }
  // A sequence that would run past the end uses up the rest of the text as one fallback, so no
  // byte beyond the view is read and the caller's loop ends.
  if (i + static_cast<size_t>(extra) >= text.size()) {
    i = text.size();
    return kFallback;
  }
  for (int k = 1; k <= extra; ++k) {
    const uint8_t b = byte(i + static_cast<size_t>(k));
    // Only the lead byte is skipped here, so the byte that broke the sequence is decoded again on
    // its own: C3 41 42 reads as '?', 'A', 'B'.
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kFallback;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return cp;
}

}  // namespace

std::string Font::DefaultPath() {
  // A variable that is set but empty counts as unset.
  if (const char* path = std::getenv("AIRLIFT_FONT"); path && *path) return path;
#ifdef __EMSCRIPTEN__
  // The copy in the assets folder: the page's data holds it at /assets.
  const char* assets = std::getenv("AIRLIFT_ASSETS_DIR");
  return std::string(assets && *assets ? assets : "/assets") + "/fonts/DejaVuSans.ttf";
#else
  return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
#endif
}

void Font::Clear() {
  _glyphs.clear();
  _atlas.clear();
  _atlasSize = glm::ivec2(0);
}

bool Font::Load(const std::string& path, std::string* error) {
  Clear();
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  // Opening at the end makes tellg() return the file's length; the seek back to 0 is then needed
  // before reading.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return fail("cannot open the font file");
  const std::streamoff length = file.tellg();
  if (length <= 0 || static_cast<uintmax_t>(length) > kMaxFontBytes) {
    return fail("not a font file of a plausible size");
  }
  std::vector<unsigned char> data(static_cast<size_t>(length));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(data.data()), length)) return fail("read failed");
  return LoadFromMemory(data, path, error);
}

bool Font::LoadFromMemory(std::span<const uint8_t> data, const std::string& name, std::string* error) {
  Clear();
  // Unlike the one in Load, this also clears, because a failure can come after members have begun
  // to change.
  auto fail = [&](const std::string& why) {
    if (error) *error = name + ": " + why;
    Clear();
    return false;
  };
  if (data.empty() || data.size() > kMaxFontBytes) return fail("not a font file of a plausible size");

  stbtt_fontinfo info;
  // stb_truetype reads the bytes only.
  unsigned char* bytes = const_cast<unsigned char*>(data.data());
  const int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
  if (offset < 0 || !stbtt_InitFont(&info, bytes, offset)) {
    return fail("not a TrueType font");
  }

  int ascent = 0, descent = 0, lineGap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  if (ascent - descent <= 0) return fail("font has no vertical metrics");
  // The scale makes ascender to descender span kBakeSize pixels. With ascent 1900, descent -500
  // and line gap 240 it is 40 / 2400, and the stored ratios are 1900 / 2400 = 0.79 for the ascent
  // and 2640 / 2400 = 1.1 for the line advance.
  const float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
  const float unitsPerSize = static_cast<float>(ascent - descent);
  _ascent = static_cast<float>(ascent) / unitsPerSize;
  _lineAdvance = static_cast<float>(ascent - descent + lineGap) / unitsPerSize;

  // A glyph's distance field and its place in the atlas. `pixels` is allocated by stb_truetype and
  // has no owner that frees it, so a return between the bake and the copy loop would leak.
  struct Bitmap {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0, x = 0, y = 0;
  };
  std::vector<Bitmap> bitmaps(kGlyphCount);
  std::vector<glm::ivec2> offsets(kGlyphCount, glm::ivec2(0));
  // The distance fields are most of a start-up's CPU time: each glyph's is its own, so they
  // are made on every core (the font is only read), then packed in glyph order as before.
  const auto bake = [&](int first, int step) {
    // Worker `first` takes every `step`-th glyph: with 8 workers, number 3 bakes 3, 11, 19 and so
    // on. No two threads write the same element, and the vectors already have their full size, so
    // no lock is needed.
    for (int g = first; g < kGlyphCount; g += step) {
      Bitmap& bitmap = bitmaps[static_cast<size_t>(g)];
      glm::ivec2& offset = offsets[static_cast<size_t>(g)];
      // The field drops by 180 / 5 = 36 per bake pixel outwards from the outline, so it reaches 0
      // just at the edge of the padding. Changing either constant changes that slope.
      bitmap.pixels = stbtt_GetCodepointSDF(&info, scale, static_cast<int>(CodepointOf(g)), kPadding, kOnEdge,
                                            static_cast<float>(kOnEdge) / kPadding, &bitmap.w, &bitmap.h,
                                            &offset.x, &offset.y);
    }
  };
  // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into one
  // worker and also caps the count at 8.
  const int workers = kHasThreads ? static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)) : 1;
  std::vector<std::thread> helpers;
  for (int w = 1; w < workers; ++w) helpers.emplace_back(bake, w, workers);
  // The calling thread does share 0 itself. All helpers must be joined before the packing reads
  // the bitmaps, and before the locals they refer to go away.
  bake(0, workers);
  for (std::thread& helper : helpers) helper.join();
  _glyphs.assign(kGlyphCount, Glyph{});
  // Shelf packing, rows left to right.
  int penX = 0, penY = 0, rowHeight = 0;
  for (int g = 0; g < kGlyphCount; ++g) {
    const int cp = static_cast<int>(CodepointOf(g));
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&info, cp, &advance, &bearing);
    Glyph& glyph = _glyphs[static_cast<size_t>(g)];
    // Set before the blank check below, so a space still moves the pen although it has no bitmap.
    glyph.advance = static_cast<float>(advance) * scale;
    Bitmap& bitmap = bitmaps[static_cast<size_t>(g)];
    const int xoff = offsets[static_cast<size_t>(g)].x, yoff = offsets[static_cast<size_t>(g)].y;
    if (!bitmap.pixels) continue;  // blank glyphs such as the space
    // One spare pixel separates neighbours and rows. At penX 490 a bitmap 30 wide needs 521 > 512,
    // so it opens a new row; after a row 48 high that row starts 49 lower.
    if (penX + bitmap.w + 1 > kAtlasWidth) {
      penX = 0;
      penY += rowHeight + 1;
      rowHeight = 0;
    }
    bitmap.x = penX;
    bitmap.y = penY;
    penX += bitmap.w + 1;
    rowHeight = std::max(rowHeight, bitmap.h);
    glyph.offset = glm::vec2(static_cast<float>(xoff), static_cast<float>(yoff));
    glyph.size = glm::vec2(static_cast<float>(bitmap.w), static_cast<float>(bitmap.h));
  }
  // Rounds up to a power of two, which LoadBaked insists on: 300 used rows give a height of 512.
  int height = 1;
  while (height < penY + rowHeight) height *= 2;
  _atlasSize = glm::ivec2(kAtlasWidth, height);
  _atlas.assign(static_cast<size_t>(kAtlasWidth) * static_cast<size_t>(height), 0);
  for (int g = 0; g < kGlyphCount; ++g) {
    Bitmap& bitmap = bitmaps[static_cast<size_t>(g)];
    if (!bitmap.pixels) continue;
    for (int row = 0; row < bitmap.h; ++row) {
      std::copy_n(
          bitmap.pixels + row * bitmap.w, bitmap.w,
          _atlas.begin() + (static_cast<ptrdiff_t>(bitmap.y + row) * kAtlasWidth + bitmap.x));
    }
    // The pixels are released as soon as they are copied; each bitmap is visited once, so it is
    // freed once.
    stbtt_FreeSDF(bitmap.pixels, nullptr);
    Glyph& glyph = _glyphs[static_cast<size_t>(g)];
    const glm::vec2 atlas(_atlasSize);
    // Texture coordinates must wait until the final height is known. A 32 x 32 bitmap at (128, 0)
    // in a 512 x 256 atlas gets (0.25, 0) to (0.3125, 0.125).
    glyph.uvMin = glm::vec2(static_cast<float>(bitmap.x), static_cast<float>(bitmap.y)) / atlas;
    glyph.uvMax = glyph.uvMin + glyph.size / atlas;
  }
  return true;
}

namespace {

// Bump when the baked layout below or the bake itself changes: older cached bakes are
// then refused and made again.
constexpr uint32_t kBakedVersion = 1;
// Bounds what LoadBaked accepts: at 512 wide, an atlas is at most 4 MiB.
constexpr int kMaxAtlasHeight = 8192;

void Put(std::vector<uint8_t>& out, const void* value, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(value);
  out.insert(out.end(), p, p + bytes);
}

// Reads fixed-size values off the front of a byte span; once a read runs short every
// later read fails too.
class BakedReader {
 public:
  explicit BakedReader(std::span<const uint8_t> bytes) : _bytes(bytes) {}
  template <typename T>
  bool Read(T& value) {
    // `_at` never passes the end, so the unsigned subtraction cannot wrap. A failed read leaves
    // `value` as it was, which is why callers initialise their variables.
    if (!_ok || _bytes.size() - _at < sizeof(T)) return _ok = false;
    std::memcpy(&value, _bytes.data() + _at, sizeof(T));
    _at += sizeof(T);
    return true;
  }
  std::span<const uint8_t> Take(size_t count) {
    if (!_ok || _bytes.size() - _at < count) {
      _ok = false;
      return {};
    }
    const std::span<const uint8_t> part = _bytes.subspan(_at, count);
    _at += count;
    return part;
  }
  // False after a short read as well as when bytes are left over, so a single check at the end
  // covers all the reads before it.
  bool AtEnd() const { return _ok && _at == _bytes.size(); }

 private:
  std::span<const uint8_t> _bytes;
  size_t _at = 0;
  bool _ok = true;
};

bool Finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// Values are written one by one in the machine's byte order, with no struct padding. LoadBaked
// reads the same sequence, so a change to either side needs the other changed and kBakedVersion
// raised.
std::vector<uint8_t> Font::SaveBaked() const {
  std::vector<uint8_t> out;
  if (!Loaded()) return out;
  const int settings[] = {kPadding, kOnEdge, kAtlasWidth, kGlyphCount};
  const float bakeSize = kBakeSize;
  Put(out, &kBakedVersion, sizeof(kBakedVersion));
  Put(out, &bakeSize, sizeof(bakeSize));
  Put(out, settings, sizeof(settings));
  Put(out, &_ascent, sizeof(_ascent));
  Put(out, &_lineAdvance, sizeof(_lineAdvance));
  Put(out, &_atlasSize.x, sizeof(int));
  Put(out, &_atlasSize.y, sizeof(int));
  for (const Glyph& glyph : _glyphs) {
    const float values[] = {glyph.uvMin.x, glyph.uvMin.y, glyph.uvMax.x, glyph.uvMax.y, glyph.offset.x,
                            glyph.offset.y, glyph.size.x,  glyph.size.y,  glyph.advance};
    Put(out, values, sizeof(values));
  }
  Put(out, _atlas.data(), _atlas.size());
  return out;
}

bool Font::LoadBaked(std::span<const uint8_t> bytes) {
  Clear();
  BakedReader in(bytes);
  uint32_t version = 0;
  float bakeSize = 0.0f;
  int settings[4] = {};
  if (!in.Read(version) || version != kBakedVersion || !in.Read(bakeSize) || bakeSize != kBakeSize) return false;
  // The results can go unchecked: a short read leaves zeros, which the comparison below refuses.
  for (int& setting : settings) in.Read(setting);
  if (settings[0] != kPadding || settings[1] != kOnEdge || settings[2] != kAtlasWidth || settings[3] != kGlyphCount) {
    return false;
  }
  float ascent = 0.0f, lineAdvance = 0.0f;
  glm::ivec2 size(0);
  in.Read(ascent);
  in.Read(lineAdvance);
  in.Read(size.x);
  in.Read(size.y);
  // Values are held in locals and checked before any member is set, so each early return leaves
  // the font empty as Clear() made it.
  if (!std::isfinite(ascent) || !std::isfinite(lineAdvance) || ascent <= 0.0f || lineAdvance <= 0.0f) return false;
  // The bake makes a power-of-two height.
  if (size.x != kAtlasWidth || size.y <= 0 || size.y > kMaxAtlasHeight || (size.y & (size.y - 1)) != 0) return false;
  std::vector<Glyph> glyphs(kGlyphCount);
  for (Glyph& glyph : glyphs) {
    float v[9] = {};
    // A short read here gives zeros that may pass the range checks; AtEnd() below still refuses
    // the data.
    for (float& value : v) in.Read(value);
    glyph = Glyph{{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}, v[8]};
    const bool inAtlas = glm::all(glm::greaterThanEqual(glyph.uvMin, glm::vec2(0.0f))) &&
                         glm::all(glm::lessThanEqual(glyph.uvMax, glm::vec2(1.0f))) &&
                         glm::all(glm::lessThanEqual(glyph.uvMin, glyph.uvMax));
    if (!Finite(glyph.uvMin) || !Finite(glyph.uvMax) || !Finite(glyph.offset) || !Finite(glyph.size) ||
        !std::isfinite(glyph.advance) || !inAtlas || glyph.size.x < 0.0f || glyph.size.y < 0.0f) {
      return false;
    }
  }
  const std::span<const uint8_t> atlas = in.Take(static_cast<size_t>(size.x) * static_cast<size_t>(size.y));
  if (!in.AtEnd()) return false;
  _glyphs = std::move(glyphs);
  _atlas.assign(atlas.begin(), atlas.end());
  _atlasSize = size;
  _ascent = ascent;
  _lineAdvance = lineAdvance;
  return true;
}

// Needs a loaded font, since the glyph list is indexed unchecked; Measure and Layout return early
// when it is empty.
const Font::Glyph& Font::GlyphOf(uint32_t codepoint) const {
  int index = GlyphIndex(codepoint);
  if (index < 0) index = GlyphIndex(kFallback);
  return _glyphs[static_cast<size_t>(index)];
}

// Adds up pen advances without kerning, exactly as Layout moves its pen, so measured and drawn
// widths agree. `line` must not contain a line break, which would be counted as a fallback glyph.
float Font::LineWidth(std::string_view line, float scale) const {
  float width = 0.0f;
  for (size_t i = 0; i < line.size();) width += GlyphOf(NextCodepoint(line, i)).advance * scale;
  return width;
}

glm::vec2 Font::Measure(std::string_view text, float size) const {
  if (!Loaded() || text.empty()) return glm::vec2(0.0f);
  const float scale = size / kBakeSize;
  float width = 0.0f;
  int lines = 1;
  size_t start = 0;
  // Runs one step past the last byte so that the final line is closed too. Searching bytes for
  // '\n' works in UTF-8 because the bytes of longer characters are all 0x80 or above. A trailing
  // '\n' counts as a further, empty line.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      width = std::max(width, LineWidth(text.substr(start, i - start), scale));
      if (i < text.size()) ++lines;
      start = i + 1;
    }
  }
  // The last line adds only its own size, not a full advance: three lines at size 20 with a line
  // advance of 24 give 2 * 24 + 20 = 68.
  return glm::vec2(width, static_cast<float>(lines - 1) * LineAdvance(size) + size);
}

void Font::Layout(std::string_view text, float size, glm::vec2 position, glm::vec2 boxSize,
                  TextAlign alignX, TextAlign alignY, std::vector<GlyphQuad>& out) const {
  if (!Loaded() || text.empty() || size <= 0.0f) return;
  const float scale = size / kBakeSize;
  const glm::vec2 measured = Measure(text, size);
  // Text larger than its box gives a negative remainder: centred text then sticks out equally on
  // both sides. Nothing is wrapped or clipped here.
  auto place = [](TextAlign align, float start, float room, float used) {
    switch (align) {
      case TextAlign::Start:
        return start;
      case TextAlign::Centre:
        return start + 0.5f * (room - used);
      case TextAlign::End:
        return start + room - used;
    }
    return start;
  };
  // Top of the text block, then the first baseline below it.
  const float top = place(alignY, position.y, boxSize.y, measured.y) + measured.y;
  float baseline = top - Ascent(size);
  size_t start = 0;
  for (size_t end = 0; end <= text.size(); ++end) {
    if (end < text.size() && text[end] != '\n') continue;
    const std::string_view line = text.substr(start, end - start);
    float pen = place(alignX, position.x, boxSize.x, LineWidth(line, scale));
    for (size_t i = 0; i < line.size();) {
      const Glyph& glyph = GlyphOf(NextCodepoint(line, i));
      if (glyph.size.x > 0.0f) {
        GlyphQuad quad;
        // Glyph offsets count downwards from the baseline, so they are subtracted. With baseline
        // 100, offset.y -30, height 40 and scale 0.5 the quad spans y 95 to 115. uvMin therefore
        // belongs to the top-left corner, not to quad.min.
        quad.min = glm::vec2(pen + glyph.offset.x * scale,
                             baseline - (glyph.offset.y + glyph.size.y) * scale);
        quad.max = glm::vec2(pen + (glyph.offset.x + glyph.size.x) * scale,
                             baseline - glyph.offset.y * scale);
        quad.uvMin = glyph.uvMin;
        quad.uvMax = glyph.uvMax;
        out.push_back(quad);
      }
      pen += glyph.advance * scale;
    }
    baseline -= LineAdvance(size);
    start = end + 1;
  }
}

}  // namespace airlift
