#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/fixed_step_updater.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "engine/rope/rope_collider.h"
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
  float LargestStretch() const { return rope->LargestStretch(); }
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

// A rope from a static anchor to a 2 kg ball 3 m away on a dynamic attachment, above a floor
// the rope can lie on: the swinging scene of the determinism tests. Returns the ball.
inline SceneObject& AddSwing(RopeScene& s) {
  s.MakeRope(Blueprint({0, 0, 0}, {3, 0, 0}, 0.1f));
  SceneObject& anchor = s.scene->CreateObject("anchor");
  SceneObject& ball = s.scene->CreateObject("ball");
  ball.GetTransform().SetPosition({3, 0, 0});
  ball.AddComponent<RigidBody>().mass = 2.0f;
  ball.AddComponent<BoxCollider>().size = glm::vec3(0.2f);
  SceneObject& floor = s.scene->CreateObject("floor");
  floor.GetTransform().SetPosition({0, -3.5f, 0});
  floor.AddComponent<BoxCollider>().size = {10, 1, 10};
  floor.AddComponent<RopeCollider>();
  s.Attach(0, anchor.GetTransform(), AttachmentType::Static);
  s.Attach(1, ball.GetTransform(), AttachmentType::Dynamic);
  return ball;
}

// The rope's particle positions, then the ball's, for comparing runs to the bit.
inline std::vector<glm::vec3> SwingPoses(const RopeScene& s, const SceneObject& ball) {
  std::vector<glm::vec3> out;
  for (int p : s.rope->Particles()) out.push_back(s.rope->ParticlePosition(p));
  out.push_back(ball.GetTransform().Position());
  return out;
}

}  // namespace airlift::test
