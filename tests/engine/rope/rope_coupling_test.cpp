#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "tests/engine/rope/rope_scene.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using test::PathBlueprint;

using airlift::testing::kDt;

// Four 10 kg bodies hang in a chain of four 2 m ropes under a kinematic body, each rope in
// a solver of its own, the ropes coupled only through the bodies they share. The top body
// then flies off at 16 m/s^2, up and sideways, to 10 m/s.
TEST(RopeCoupling, ChainOfFourBodiesHoldsItsLengthsUnderAFlyingBody) {
  RopeSystem ropeSystem;  // the systems outlive the engine
  PhysicsSystem physicsSystem;
  Engine engine;
  engine.AddSystem(ropeSystem);
  engine.AddSystem(physicsSystem);
  Scene& scene = engine.Scenes().CreateScene("chain");
  scene.Service<Physics>().autoSimulation = false;
  scene.CreateObject("updater").AddComponent<FixedStepUpdater>();

  SceneObject& top = scene.CreateObject("top");
  auto& topBody = top.AddComponent<RigidBody>();
  topBody.isKinematic = true;
  std::vector<SceneObject*> hooks{&top};
  std::vector<RopeActor*> ropes;
  const float length = 2.0f, half = 0.25f;
  for (int k = 0; k < 4; ++k) {
    const float upper = -static_cast<float>(k) * (length + 2.0f * half);
    SceneObject& box = scene.CreateObject("box" + std::to_string(k));
    box.GetTransform().SetPosition({0, upper - length - half, 0});
    box.AddComponent<RigidBody>().mass = 10.0f;
    box.AddComponent<BoxCollider>().size = glm::vec3(2.0f * half);
    SceneObject& topHook = box.CreateChild("topHook");
    topHook.GetTransform().SetLocalPosition({0, half, 0});
    SceneObject& bottomHook = box.CreateChild("bottomHook");
    bottomHook.GetTransform().SetLocalPosition({0, -half, 0});

    SceneObject& solverObject = scene.CreateObject("solver" + std::to_string(k));
    solverObject.AddComponent<ParticleSolver>().damping = 0.1f;
    SceneObject& ropeObject = scene.CreateObject("rope" + std::to_string(k), &solverObject);
    auto& rope = ropeObject.AddComponent<RopeActor>();
    const glm::vec3 from = hooks.back()->GetTransform().Position();
    rope.SetBlueprint(PathBlueprint({from, from - glm::vec3(0, length, 0)}, 0.02f));
    for (int group = 0; group < 2; ++group) {
      auto& a = ropeObject.AddComponent<ParticleAttachment>();
      a.particleGroup = group;
      a.SetTarget(group == 0 ? &hooks.back()->GetTransform() : &topHook.GetTransform());
      a.type = AttachmentType::Dynamic;
    }
    ropes.push_back(&rope);
    hooks.push_back(&bottomHook);
  }
  auto worstStretch = [&] {
    float worst = 0.0f;
    for (RopeActor* rope : ropes) {
      const ParticleSolver& solver = *rope->Solver();
      const glm::vec3 a = solver.ToWorld(rope->ParticlePosition(rope->GroupParticle(0)));
      const glm::vec3 b = solver.ToWorld(rope->ParticlePosition(rope->GroupParticle(1)));
      worst = std::max(worst, glm::length(b - a) / rope->RestLength() - 1.0f);
    }
    return worst;
  };
  for (int f = 0; f < 120; ++f) engine.Frame(kDt);
  EXPECT_LE(worstStretch(), 0.01f) << "hanging";

  const glm::vec3 direction = glm::normalize(glm::vec3(1, 1, 0));
  glm::vec3 position(0.0f), velocity(0.0f);
  float worst = 0.0f;
  for (int f = 0; f < 120; ++f) {
    if (glm::length(velocity) < 10.0f) velocity += direction * (16.0f * kDt);
    position += velocity * kDt;
    topBody.MovePosition(position);
    engine.Frame(kDt);
    worst = std::max(worst, worstStretch());
  }
  EXPECT_LE(worst, 0.01f);
}

}  // namespace
}  // namespace airlift
