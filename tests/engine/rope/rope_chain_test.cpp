#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/rigid_body_adapter.h"
#include "engine/rope/rope_collider.h"
#include "tests/engine/rope/rope_scene.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using airlift::testing::kDt;

// Four 20 kg loads in a chain of four 9.8 m ropes of 50 particles under a hovering
// kinematic body, as a level hangs them: each rope in a solver of its own, fastened by
// dynamic attachments to child hooks of the bodies, the loads with phase-1 rope colliders
// and adapters. The loads' masses are set after their bodies were registered, so the
// first substep meets bodies the physics world has not built yet.
struct HoveringChain {
  RopeSystem ropeSystem;  // the systems outlive the engine
  PhysicsSystem physicsSystem;
  Engine engine;
  Scene* scene = nullptr;
  Transform* hover = nullptr;
  std::vector<RopeActor*> ropes;
  std::vector<RigidBody*> loads;

  explicit HoveringChain(int count) {
    engine.AddSystem(ropeSystem);
    engine.AddSystem(physicsSystem);
    scene = &engine.Scenes().CreateScene("chain");
    scene->Service<Physics>().autoSimulation = false;
    scene->CreateObject("updater").AddComponent<FixedStepUpdater>();
    SceneObject& top = scene->CreateObject("top");
    top.GetTransform().SetPosition({18, 45, 0});
    top.AddComponent<RigidBody>().isKinematic = true;
    top.AddComponent<BoxCollider>().size = {3, 1, 1};
    top.AddComponent<RopeCollider>().phase = 1;
    hover = &top.GetTransform();
    SceneObject* above = &top.CreateChild("hook");
    above->GetTransform().SetLocalPosition({0, -0.5f, 0});
    float upper = 44.5f;
    for (int i = 0; i < count; ++i) {
      const float bottom = upper - 9.8f;
      SceneObject& load = scene->CreateObject("load");
      load.GetTransform().SetPosition({18, bottom - 0.25f, 0});
      RigidBody& body = load.AddComponent<RigidBody>();
      body.mass = 20.0f;
      loads.push_back(&body);
      load.AddComponent<BoxCollider>().size = glm::vec3(0.5f);
      load.AddComponent<RopeCollider>().phase = 1;
      load.AddComponent<RigidBodyAdapter>();
      SceneObject& solverObject = scene->CreateObject("solver");
      solverObject.AddComponent<ParticleSolver>();
      SceneObject& ropeObject = scene->CreateObject("rope", &solverObject);
      auto& rope = ropeObject.AddComponent<RopeActor>();
      rope.SetBlueprint(test::PathBlueprint({{18, upper, 0}, {18, bottom, 0}}, 0.1f, 0.05f, 0.5f));
      SceneObject& hook = load.CreateChild("hook");
      hook.GetTransform().SetLocalPosition({0, 0.25f, 0});
      auto& head = ropeObject.AddComponent<ParticleAttachment>();
      head.SetTarget(&above->GetTransform());
      head.type = AttachmentType::Dynamic;
      auto& tail = ropeObject.AddComponent<ParticleAttachment>();
      tail.SetTarget(&hook.GetTransform());
      tail.particleGroup = rope.GroupCount() - 1;
      tail.type = AttachmentType::Dynamic;
      ropes.push_back(&rope);
      above = &load.CreateChild("under");
      above->GetTransform().SetLocalPosition({0, -0.25f, 0});
      upper = bottom - 0.5f;
    }
  }
  // Hovering with a slow bob, the pose written to the Transform every frame.
  void Frame(float bob = 0.1f) {
    const float t = static_cast<float>(engine.GetTime().CurrentTime());
    hover->SetPosition({18.0f, 45.0f + bob * std::sin(t), 0});
    engine.Frame(kDt);
  }
  // Longest element over its rest length (1 when none is stretched).
  float LargestRatio() const {
    float largest = 0.0f;
    for (const RopeActor* rope : ropes) largest = std::max(largest, rope->LargestStretch());
    return 1.0f + largest;
  }
  float FastestLoad() const {
    float fastest = 0.0f;
    for (const RigidBody* load : loads) fastest = std::max(fastest, glm::length(load->Velocity()));
    return fastest;
  }
  float FastestParticle() const {
    float fastest = 0.0f;
    for (const RopeActor* rope : ropes) {
      const auto v = rope->Solver()->Simulation().Velocities();
      for (int p : rope->Particles()) fastest = std::max(fastest, glm::length(v[p]));
    }
    return fastest;
  }
};

TEST(RopeChain, FourLoadsUnderAHoveringBodyKeepTheirLengthsAndHangNearlyStill) {
  HoveringChain chain(4);
  for (int f = 0; f < 180; ++f) {
    chain.Frame();
    ASSERT_LE(chain.LargestRatio(), 1.05f) << "frame " << f;
    ASSERT_LE(chain.FastestParticle(), 20.0f) << "frame " << f;
    ASSERT_LE(chain.FastestLoad(), 2.0f) << "frame " << f;
  }
}

// Held still, the chain settles and its top rope carries everything below it: the loads and
// every rope particle but the one on the hovering body. Each rope meets the others only
// through the loads they share: a load given a pull that the others did not also meet
// jitters, and the top rope's tension swings about the weight instead of holding it.
TEST(RopeChain, AStillChainSettlesWithItsWeightOnTheTopRope) {
  for (const int count : {2, 4}) {
    HoveringChain chain(count);
    for (int f = 0; f < 180; ++f) chain.Frame(0.0f);
    const float weight = 9.81f * (20.0f * static_cast<float>(count) +
                                  0.1f * static_cast<float>(count * chain.ropes[0]->ParticleCount() - 1));
    float fastest = 0.0f, lowest = INFINITY, highest = 0.0f;
    for (int f = 0; f < 60; ++f) {
      chain.Frame(0.0f);
      fastest = std::max(fastest, chain.FastestLoad());
      const float tension = chain.ropes[0]->Solver()->Simulation().ElementTension(0);
      lowest = std::min(lowest, tension);
      highest = std::max(highest, tension);
    }
    EXPECT_LE(fastest, 0.01f) << count << " loads";
    EXPECT_GE(lowest, 0.95f * weight) << count << " loads";
    EXPECT_LE(highest, 1.05f * weight) << count << " loads";
  }
}

}  // namespace
}  // namespace airlift
