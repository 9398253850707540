#pragma once

// A headless engine with physics, one scene, a solver object and a rope under it, for
// the rope's scene tests.

#include <algorithm>
#include <memory>
#include <utility>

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

namespace airlift::rope_test {

inline std::shared_ptr<RopeBlueprint> PathBlueprint(std::initializer_list<glm::vec3> path,
                                                    float mass, float thickness = 0.05f,
                                                    float resolution = 1.0f) {
  auto b = std::make_shared<RopeBlueprint>();
  b->resolution = resolution;
  b->thickness = thickness;
  for (const glm::vec3& at : path) {
    RopeControlPoint p;
    p.position = at;
    p.mass = mass;
    p.phase = 1;
    b->AddControlPoint(p);
  }
  b->ClearDefaultPoints();
  b->Generate();
  return b;
}

struct RopeTestScene {
  PhysicsSystem physicsSystem;  // outlives the engine, which calls it until its end
  Engine engine;
  Scene* scene = nullptr;
  ParticleSolver* solver = nullptr;
  RopeActor* rope = nullptr;
  SceneObject* ropeObject = nullptr;

  RopeTestScene() {
    engine.AddSystem(physicsSystem);
    scene = &engine.Scenes().CreateScene("rope");
    scene->Service<Physics>().autoSimulation = false;
    scene->CreateObject("updater").AddComponent<FixedStepUpdater>();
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
  // Farthest particle from the line through the rope's first and last particles, m.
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

}  // namespace airlift::rope_test
