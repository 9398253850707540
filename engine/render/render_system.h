#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/engine_system.h"
#include "engine/render/render_frame.h"

namespace airlift {

class Drawable;
class Engine;
class Renderer;
class Scene;
class Window;

// Step 9 of the frame. Render builds the frame description from the scene's main camera, its
// light and every registered Drawable (3D first, then canvases by layer); OnGui labels are
// added through the Gui service; Present draws it all at the window's drawable size and shows
// it, paced to Time's target frame rate. Installs the Screen and Gui services and keeps
// Screen at the window's drawable size.
//
// Needs the window and renderer to outlive it; it must outlive the engine it is added to.
class RenderSystem final : public EngineSystem {
 public:
  RenderSystem(Engine& engine, Window& window, Renderer& renderer);

  void Render(Engine& engine, Scene& scene) override;
  void Present(Engine& engine, Scene& scene) override;

  // Fills `frame` (cleared first) for `scene` seen at `viewport` pixels. With no main camera
  // the view is the default camera's; with no light, the default light's. `scratch` holds
  // the drawables in draw order; reuse it so that warm frames allocate nothing.
  static void BuildFrame(Scene& scene, glm::ivec2 viewport, RenderFrame& frame,
                         std::vector<Drawable*>& scratch);

  // glDraw* calls of the last presented frame.
  int DrawCalls() const;
  const RenderFrame& LastFrame() const { return _frame; }
  // The last presented frame's pixels, RGBA, rows bottom-up.
  void ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const;
  // Writes the last presented frame as a PNG; false with the reason in `error`.
  bool SaveScreenshot(const std::string& path, std::string* error) const;

 private:
  Window& _window;
  Renderer& _renderer;
  RenderFrame _frame;
  std::vector<Drawable*> _order;
  glm::ivec2 _viewport{0};
  bool _built = false;
};

}  // namespace airlift
