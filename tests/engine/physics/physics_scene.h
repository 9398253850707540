#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace airlift::test {

// Steps the world as a rope updater does with automatic simulation off: `substeps` calls of
// Simulate(fixedDeltaTime / substeps) in each fixed step.
class Substepper final : public Behaviour {
 public:
  int substeps = 8;
  void FixedUpdate() override {
    Physics& physics = GetScene()->Service<Physics>();
    const float h = GetEngine()->GetTime().FixedDeltaTime() / static_cast<float>(substeps);
    for (int i = 0; i < substeps; ++i) physics.Simulate(h);
  }
};

// A headless engine with physics and one empty running scene; frames are exactly 1/60 s.
struct PhysicsScene {
  PhysicsSystem system;  // declared first: it must outlive the engine
  Engine engine;
  Scene* scene = nullptr;

  PhysicsScene() {
    engine.AddSystem(system);
    scene = &engine.Scenes().CreateScene("physics");
  }

  Physics& World() { return scene->Service<Physics>(); }
  float Dt() { return engine.GetTime().FixedDeltaTime(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame();
  }

  SceneObject& Object(const std::string& name, const glm::vec3& position) {
    SceneObject& o = scene->CreateObject(name);
    o.GetTransform().SetPosition(position);
    return o;
  }
  // A static box (no body).
  BoxCollider& Ground(const glm::vec3& position = {0, -0.5f, 0}, const glm::vec3& size = {20, 1, 20}) {
    auto& box = Object("ground", position).AddComponent<BoxCollider>();
    box.size = size;
    return box;
  }
  RigidBody& DynamicBox(const std::string& name, const glm::vec3& position, const glm::vec3& size = glm::vec3(1.0f)) {
    SceneObject& o = Object(name, position);
    o.AddComponent<BoxCollider>().size = size;
    return o.AddComponent<RigidBody>();
  }
  RigidBody& DynamicSphere(const std::string& name, const glm::vec3& position, float radius = 0.5f) {
    SceneObject& o = Object(name, position);
    o.AddComponent<SphereCollider>().radius = radius;
    return o.AddComponent<RigidBody>();
  }
};

}  // namespace airlift::test
