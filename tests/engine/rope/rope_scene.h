#pragma once

#include <algorithm>
#include <memory>
#include <utility>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/rope/fixed_step_updater.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "engine/rope/rope_system.h"

namespace airlift::test {

inline RopeControlPoint Point(glm::vec3 position, float mass, int phase = 1) {
  RopeControlPoint p;
  p.position = position;
  p.mass = mass;
  p.phase = phase;
  return p;
}

// A rope along `path` (a control point at each), `mass` kg per point.
inline std::shared_ptr<RopeBlueprint> PathBlueprint(std::initializer_list<glm::vec3> path, float mass,
                                                    float thickness = 0.05f, float resolution = 1.0f) {
  auto b = std::make_shared<RopeBlueprint>();
  b->resolution = resolution;
  b->thickness = thickness;
  for (const glm::vec3& at : path) b->AddControlPoint(Point(at, mass));
  b->ClearDefaultPoints();
  b->Generate();
  return b;
}

inline std::shared_ptr<RopeBlueprint> Blueprint(glm::vec3 from, glm::vec3 to, float mass,
                                                float thickness = 0.05f, float resolution = 0.5f) {
  auto b = std::make_shared<RopeBlueprint>();
  b->resolution = resolution;
  b->thickness = thickness;
  b->AddControlPoint(Point(from, mass));
  b->AddControlPoint(Point(to, mass));
  b->ClearDefaultPoints();
  b->Generate();
  return b;
}

// A headless engine with physics, one scene, a solver object and a rope under it.
struct RopeScene {
  RopeSystem ropeSystem;        // the systems outlive the engine, which calls them until its end
  PhysicsSystem physicsSystem;
  Engine engine;
  Scene* scene = nullptr;
  ParticleSolver* solver = nullptr;
  RopeActor* rope = nullptr;
  SceneObject* ropeObject = nullptr;

  // Coupled: autoSimulation off and, unless the test adds its own, a FixedStepUpdater.
  explicit RopeScene(bool coupled = true, bool withUpdater = true) {
    engine.AddSystem(ropeSystem);
    engine.AddSystem(physicsSystem);
    scene = &engine.Scenes().CreateScene("rope");
    scene->Service<Physics>().autoSimulation = !coupled;
    if (coupled && withUpdater) scene->CreateObject("updater").AddComponent<FixedStepUpdater>();
    SceneObject& solverObject = scene->CreateObject("solver");
    solver = &solverObject.AddComponent<ParticleSolver>();
    ropeObject = &scene->CreateObject("rope", &solverObject);
  }
  void MakeRope(std::shared_ptr<RopeBlueprint> blueprint) {
    rope = &ropeObject->AddComponent<RopeActor>();
    rope->SetBlueprint(std::move(blueprint));
  }
  ParticleAttachment& Attach(int group, Transform& target, AttachmentType type) {
    auto& a = ropeObject->AddComponent<ParticleAttachment>();
    a.particleGroup = group;
    a.SetTarget(&target);
    a.type = type;
    return a;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(1.0 / 60.0);
  }
  float LargestStretch() const {
    float largest = 0.0f;
    for (int e = 0; e < rope->ElementCount(); ++e) {
      const ParticleElement el = rope->Element(e);
      const float length = glm::length(rope->ParticlePosition(el.second) - rope->ParticlePosition(el.first));
      largest = std::max(largest, length / el.restLength - 1.0f);
    }
    return largest;
  }
  float FastestParticle() const {
    float fastest = 0.0f;
    const auto v = solver->Simulation().Velocities();
    for (int p : rope->Particles()) fastest = std::max(fastest, glm::length(v[p]));
    return fastest;
  }
  // Farthest particle from the line through a and b, m.
  float LargestOffsetFromLine(glm::vec3 a, glm::vec3 b) const {
    const glm::vec3 along = glm::normalize(b - a);
    float largest = 0.0f;
    for (int p : rope->Particles()) {
      const glm::vec3 d = rope->ParticlePosition(p) - a;
      largest = std::max(largest, glm::length(d - along * glm::dot(d, along)));
    }
    return largest;
  }
};

}  // namespace airlift::test
