/*
 * Keeps one drawable per loaded scene and adds it to that scene's DrawableRegistry until the scene
 * unloads. When drawn, it walks the scene's solvers and the ropes below them, and sends each chain
 * of particles to the frame as one list of world-space points.
 */
#include "engine/runtime/rope_tube_drawer.h"

#include "engine/core/scene.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "engine/rope/rope_renderer.h"

namespace airlift {

RopeTubeDrawer::~RopeTubeDrawer() = default;

void RopeTubeDrawer::SceneLoaded(Engine&, Scene& scene) {
  auto& entry = _scenes[&scene];
  entry = std::make_unique<SceneRopes>(scene);
  scene.Service<DrawableRegistry>().Add(*entry);
}

void RopeTubeDrawer::SceneUnloading(Engine&, Scene& scene) {
  auto it = _scenes.find(&scene);
  if (it == _scenes.end()) return;
  // The registry refers to the drawable that _scenes owns, so it is removed there before the erase
  // destroys it.
  if (auto* registry = scene.FindService<DrawableRegistry>()) registry->Remove(*it->second);
  _scenes.erase(it);
}

void RopeTubeDrawer::SceneRopes::Draw(RenderFrame& frame, const DrawContext&) {
  for (const Ref<ParticleSolver>& solverRef : ParticleSolver::InScene(_scene)) {
    const ParticleSolver* solver = solverRef.Get();
    if (solver == nullptr) continue;
    for (RopeActor* rope : solver->Owner().GetComponentsInChildren<RopeActor>()) {
      const RopeRenderer* renderer = rope->Owner().GetComponent<RopeRenderer>();
      if (!renderer || !renderer->IsLive() || !rope->IsLive()) continue;
      const RopeBlueprint* blueprint = rope->blueprint.get();
      const float radius = blueprint ? blueprint->thickness : 0.05f;
      Color colour;
      if (blueprint && !blueprint->ControlPoints().empty()) colour = blueprint->ControlPoints().front().color;
      const glm::vec4 rgba(colour.r, colour.g, colour.b, 1.0f);
      // Elements run chain by chain; a chain ends where the next element does not start at
      // the particle the last one ended on.
      _points.clear();
      // No particle has index -1, so the first element opens a chain. Elements (0,1), (1,2), (5,6)
      // give the chains 0-1-2 and 5-6.
      int last = -1;
      for (int e = 0; e < rope->ElementCount(); ++e) {
        const ParticleElement element = rope->Element(e);
        if (element.first != last) {
          frame.AddRope(_points, radius, rgba);
          _points.clear();
          _points.push_back(solver->ToWorld(rope->ParticlePosition(element.first)));
        }
        _points.push_back(solver->ToWorld(rope->ParticlePosition(element.second)));
        last = element.second;
      }
      // The loop hands over a chain only when the next one begins, so the last is sent here.
      frame.AddRope(_points, radius, rgba);
    }
  }
}

}  // namespace airlift
