#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/render/render_frame.h"

namespace airlift {

// What a drawable may know about the frame being built.
struct DrawContext {
  glm::ivec2 screenSize;  // pixels of the drawable area
};

// A component that hands the renderer something to draw each frame: meshes, skinned meshes,
// rope tubes, particles, canvases. The renderer knows nothing else of it. Register while live
// (OnEnable/OnDisable) with the scene's DrawableRegistry.
class Drawable {
 public:
  virtual ~Drawable() = default;
  // Appends this frame's draws. Called once per rendered frame, in registration order;
  // canvases draw in `DrawLayer()` order after all 3D.
  virtual void Draw(RenderFrame& frame, const DrawContext& context) = 0;
  // 0 for the 3D world; canvases use their sorting order + 1 so that they come after it.
  virtual int DrawLayer() const { return 0; }
};

// The live drawables of one scene.
class DrawableRegistry final : public SceneService {
 public:
  explicit DrawableRegistry(Scene&) {}
  void Add(Drawable& drawable) { _drawables.push_back(&drawable); }
  void Remove(Drawable& drawable) { std::erase(_drawables, &drawable); }
  const std::vector<Drawable*>& All() const { return _drawables; }

 private:
  std::vector<Drawable*> _drawables;
};

}  // namespace airlift
