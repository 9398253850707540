#pragma once

#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"  // drawable.h needs EngineService
#include "engine/core/engine_system.h"
#include "engine/render/drawable.h"

namespace airlift {

// Draws every rope whose RopeRenderer is live as a tube through its particles (world space),
// one tube per chain, so a torn rope shows its two pieces. The rope package knows nothing of
// the renderer and the renderer nothing of ropes; this bridge, in the composition root, is
// the one place that knows both. It registers a drawable in each scene as the scene loads.
class RopeTubeDrawer final : public EngineSystem {
 public:
  ~RopeTubeDrawer() override;
  void SceneLoaded(Engine& engine, Scene& scene) override;
  void SceneUnloading(Engine& engine, Scene& scene) override;

 private:
  class SceneRopes final : public Drawable {
   public:
    explicit SceneRopes(Scene& scene) : _scene(scene) {}
    void Draw(RenderFrame& frame, const DrawContext& context) override;

   private:
    Scene& _scene;
    std::vector<glm::vec3> _points;
  };
  std::unordered_map<Scene*, std::unique_ptr<SceneRopes>> _scenes;
};

}  // namespace airlift
