#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/render/render_frame.h"

namespace airlift {

struct RendererOptions {
  // GLSL ES 300 shaders instead of GLSL 330 core; must match the current context.
  bool gles = false;
  int msaaSamples = 4;       // clamped to what the context offers; 1 turns MSAA off
  int shadowMapSize = 2048;  // texels per side
  std::string fontPath;      // empty: Font::DefaultPath()
  // Where the font's baked atlas is kept between starts (see LoadFontCached); empty: none.
  std::filesystem::path fontCacheFile;
  // Copy each frame to the context's default framebuffer. Off for a window nobody sees
  // (the offscreen driver's): the frame is still kept for ReadPixels and screenshots, and
  // the copy is a pass of its own on a software driver. Unpresented frames are resolved
  // from their samples only when read.
  bool present = true;
};

// Draws a RenderFrame into the current GL context (desktop 3.3 core or ES 3.0): the sky,
// shadowed lit meshes (instanced by kind), rope tubes, particle billboards, then the UI
// and labels, into a multisampled target that is resolved to a texture (kept for
// screenshots) and copied to the default framebuffer (unless options.present is off, when
// the resolve waits for ReadPixels).
//
// Every call, the destructor included, needs the context that was current at Create:
// destroy the Renderer before the Window that owns that context.
class Renderer {
 public:
  // Null on failure, with the reason in `error`. A missing or broken font is not a
  // failure: it is logged and text draws nothing.
  static std::unique_ptr<Renderer> Create(const RendererOptions& options, std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws one frame at `viewport` pixels (the window's drawable size), which is also
  // the UI's screen size.
  void Render(const RenderFrame& frame, glm::ivec2 viewport);

  // glDraw* calls issued by the last Render.
  int DrawCalls() const;
  // The MSAA samples in use (1: none).
  int Samples() const;
  const Font& TextFont() const;

  // The last frame's pixels, RGBA, rows bottom-up (row 0 is the screen's bottom row).
  void ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const;
  // Writes the last frame as a PNG, top row first. False with the reason in `error`.
  bool SaveScreenshot(const std::string& path, std::string* error) const;

 private:
  struct State;
  explicit Renderer(std::unique_ptr<State> state);
  std::unique_ptr<State> _state;
};

}  // namespace airlift
