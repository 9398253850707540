#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/render_frame.h"

namespace airlift {

// One glyph's quad in screen pixels (y up) and its place in the atlas (v down the bitmap).
struct GlyphQuad {
  glm::vec2 min;
  glm::vec2 max;
  glm::vec2 uvMin;
  glm::vec2 uvMax;
};

// A TrueType font baked into a signed-distance atlas, so that one bitmap draws text
// sharply at any size. Loading and measuring need no GL context: UI layout measures
// text on the CPU and the renderer uploads Atlas() once.
//
// A font size is in pixels: the distance from the highest ascender to the lowest
// descender. Text is UTF-8; characters outside the baked set (ASCII, Latin-1, common
// UI punctuation and arrows) draw as '?'.
class Font {
 public:
  // Line height the glyphs are baked at; sizes up to about twice this stay crisp.
  static constexpr float kBakeSize = 40.0f;
  // The distance field's value on the glyph outline, 0..255.
  static constexpr int kOnEdge = 180;

  // $AIRLIFT_FONT if set, else DejaVu Sans from fonts-dejavu-core (in the browser, the
  // copy in assets/fonts).
  static std::string DefaultPath();

  // Reads and bakes the font. On failure returns false, says why in `error` (naming the
  // file) and leaves the font empty: it then measures every text as zero.
  bool Load(const std::string& path, std::string* error);
  // The same from the font file's bytes, already read; `name` names the file in errors.
  bool LoadFromMemory(std::span<const uint8_t> data, const std::string& name, std::string* error);

  // The baked glyphs and atlas as bytes (empty for an empty font), and back: what the
  // font cache keeps. LoadBaked checks every size and range and that the bytes were baked
  // with this build's settings; on anything else it leaves the font empty and returns false.
  std::vector<uint8_t> SaveBaked() const;
  bool LoadBaked(std::span<const uint8_t> bytes);
  bool Loaded() const { return !_glyphs.empty(); }

  // Width of the widest line and height of all lines, pixels.
  glm::vec2 Measure(std::string_view text, float size) const;
  float LineAdvance(float size) const { return size * _lineAdvance; }
  float Ascent(float size) const { return size * _ascent; }

  // Appends the quads of `text` laid out inside the rectangle (position is its
  // bottom-left) by the alignments; each line is aligned on its own horizontally.
  void Layout(std::string_view text, float size, glm::vec2 position, glm::vec2 boxSize,
              TextAlign alignX, TextAlign alignY, std::vector<GlyphQuad>& out) const;

  // The single-channel atlas, row 0 at the top.
  const std::vector<uint8_t>& Atlas() const { return _atlas; }
  glm::ivec2 AtlasSize() const { return _atlasSize; }

 private:
  struct Glyph {
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
    glm::vec2 offset{0.0f};  // bake pixels from the pen on the baseline to the quad's top-left
    glm::vec2 size{0.0f};    // bake pixels
    float advance = 0.0f;    // bake pixels
  };
  const Glyph& GlyphOf(uint32_t codepoint) const;
  void Clear();
  float LineWidth(std::string_view line, float scale) const;

  std::vector<Glyph> _glyphs;  // indexed by GlyphIndex(codepoint)
  std::vector<uint8_t> _atlas;
  glm::ivec2 _atlasSize{0};
  float _ascent = 0.0f;       // per unit size
  float _lineAdvance = 0.0f;  // per unit size
};

}  // namespace airlift
