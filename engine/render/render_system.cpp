/*
 * Turns a scene into a RenderFrame and hands it to the renderer in two steps. Render builds the
 * frame and lends it to the Gui service, so that labels can be appended until Present takes it
 * back, draws it and shows the window. The viewport stored by Render is the one Present draws
 * with, so layout and drawing agree on the size.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/insertion_sort.h"
#include "engine/core/scene.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/drawable.h"
#include "engine/render/gui.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"

namespace airlift {

RenderSystem::RenderSystem(Engine& engine, Window& window, Renderer& renderer)
    : _window(window), _renderer(renderer) {
  Screen* screen = engine.FindService<Screen>();
  if (!screen) screen = &engine.SetService(std::make_unique<Screen>());
  screen->size = window.DrawableSize();
  const glm::ivec2 points = window.Size();
  // Pixels per window point: 2880 pixels over 1440 points gives 2. A zero width falls back to 1
  // instead of dividing by zero.
  screen->dpiScale = points.x > 0 ? static_cast<float>(screen->size.x) / static_cast<float>(points.x) : 1.0f;
  if (!engine.FindService<Gui>()) engine.SetService(std::make_unique<Gui>());
}

void RenderSystem::BuildFrame(Scene& scene, glm::ivec2 viewport, RenderFrame& frame,
                              std::vector<Drawable*>& scratch) {
  frame.Clear();
  // Clear empties only the lists, so these three are reset here; otherwise a removed camera or
  // light would linger from the previous frame.
  frame.camera = RenderCamera{};
  frame.light = RenderLight{};
  frame.background = RenderBackground{};
  if (const Camera* camera = Camera::Main(scene)) {
    frame.camera = camera->ToRenderCamera();
    frame.background = camera->ToRenderBackground();
  }
  if (const Light* light = Light::Find(scene)) frame.light = light->ToRenderLight();

  const DrawableRegistry* registry = scene.FindService<DrawableRegistry>();
  // Emptied before the early return, so no drawable pointers from an earlier frame remain.
  scratch.clear();
  if (!registry) return;
  scratch.insert(scratch.end(), registry->All().begin(), registry->All().end());
  // Stable: drawables of one layer keep their registration order.
  InsertionSort(scratch.begin(), scratch.end(),
                [](const Drawable* a, const Drawable* b) { return a->DrawLayer() < b->DrawLayer(); });
  const DrawContext context{viewport};
  for (Drawable* drawable : scratch) drawable->Draw(frame, context);
}

void RenderSystem::Render(Engine& engine, Scene& scene) {
  _viewport = _window.DrawableSize();
  if (Screen* screen = engine.FindService<Screen>()) screen->size = _viewport;
  BuildFrame(scene, _viewport, _frame, _order);
  _built = true;
  // From here until Present the Gui holds a pointer to _frame.
  if (Gui* gui = engine.FindService<Gui>()) gui->_frame = &_frame;
}

void RenderSystem::Present(Engine& engine, Scene&) {
  // Withdrawn even when nothing was built, so no label can be added once drawing starts.
  if (Gui* gui = engine.FindService<Gui>()) gui->_frame = nullptr;
  if (!_built) return;
  // Each built frame is drawn once; a second Present without a Render does nothing.
  _built = false;
  _renderer.Render(_frame, _viewport);
  const int target = engine.GetTime().TargetFrameRate();
  // -1 is the platform's default: 60 on a display; offscreen frames run as fast as they can.
  _window.SetTargetFrameRate(target > 0 ? target : (_window.IsOffscreen() ? 0 : 60));
  _window.Present();
}

int RenderSystem::DrawCalls() const { return _renderer.DrawCalls(); }

void RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, glm::ivec2& size) const {
  _renderer.ReadPixels(rgba, size);
}

bool RenderSystem::SaveScreenshot(const std::string& path, std::string* error) const {
  return _renderer.SaveScreenshot(path, error);
}

}  // namespace airlift
