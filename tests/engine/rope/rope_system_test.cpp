#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/rope_collider.h"
#include "tests/engine/rope/rope_scene.h"

namespace airlift {
namespace {

using test::AddSwing;
using test::Blueprint;
using test::RopeScene;
using test::SwingPoses;

// Pushes the body on its object in every FixedUpdate.
class Pusher final : public Behaviour {
 public:
  glm::vec3 force{0.0f};

 protected:
  void FixedUpdate() override {
    if (RigidBody* body = Owner().GetComponent<RigidBody>()) body->AddForce(force);
  }
};

struct OrderCase {
  const char* name;
  bool coupled;
  bool pusherFirst;  // the pushed body's object before the updater and the rope
};

class FixedUpdateOrderTest : public ::testing::TestWithParam<OrderCase> {};

// Physics steps after every behaviour's FixedUpdate, so where the pusher sits in the scene
// makes no difference: a 2 kg body pushed with 4 N from rest, gravity off.
TEST_P(FixedUpdateOrderTest, AForceAddedInFixedUpdateMovesTheBodyWhereverItsBehaviourSits) {
  const OrderCase c = GetParam();
  RopeScene s(c.coupled, /*withUpdater=*/false);
  auto addPushed = [&] {
    SceneObject& box = s.scene->CreateObject("box");
    auto& body = box.AddComponent<RigidBody>();
    body.mass = 2.0f;
    body.useGravity = false;
    box.AddComponent<BoxCollider>();
    box.AddComponent<Pusher>().force = {4, 0, 0};
    return &body;
  };
  RigidBody* body = c.pusherFirst ? addPushed() : nullptr;
  if (c.coupled) s.scene->CreateObject("updater").AddComponent<FixedStepUpdater>();
  s.MakeRope(Blueprint({0, 5, 0}, {1, 5, 0}, 0.1f));
  if (!c.pusherFirst) body = addPushed();
  for (int f = 1; f <= 60; ++f) {
    s.Step(1);
    // v = F/m t, step by step (float sums: within a few ulps of the exact value).
    ASSERT_NEAR(body->Velocity().x, 2.0f * f / 60.0f, 1e-4f) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, FixedUpdateOrderTest,
                         ::testing::Values(OrderCase{"CoupledPusherFirst", true, true},
                                           OrderCase{"CoupledPusherLast", true, false},
                                           OrderCase{"AutoPusherFirst", false, true},
                                           OrderCase{"AutoPusherLast", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A rope lying on a box whose contact listener, on the first contact, makes twenty new ropes
// with their own solvers (the solver list grows under the step) and disables another one.
TEST(RopeSystem, AContactListenerThatMakesAndDisablesRopesDoesNotBreakTheStep) {
  for (const bool coupled : {true, false}) {
    SCOPED_TRACE(coupled ? "coupled" : "auto");
    RopeScene s(coupled);
    s.MakeRope(Blueprint({-1, 0.6f, 0}, {1, 0.6f, 0}, 0.1f));
    SceneObject& box = s.scene->CreateObject("box");
    box.AddComponent<BoxCollider>().size = {4, 1, 4};
    box.AddComponent<RopeCollider>();
    // A second rope, later in the solver list, that the listener disables.
    SceneObject& otherSolver = s.scene->CreateObject("otherSolver");
    otherSolver.AddComponent<ParticleSolver>();
    SceneObject& otherRope = s.scene->CreateObject("otherRope", &otherSolver);
    otherRope.AddComponent<RopeActor>().SetBlueprint(Blueprint({-1, 3, 0}, {1, 3, 0}, 0.1f));
    std::vector<RopeActor*> made;
    bool done = false;
    s.solver->AddCollisionListener([&](ParticleSolver&, std::span<const ParticleContact> contacts) {
      if (done || contacts.empty()) return;
      done = true;
      for (int i = 0; i < 20; ++i) {
        SceneObject& solverObject = s.scene->CreateObject("made" + std::to_string(i));
        solverObject.AddComponent<ParticleSolver>();
        SceneObject& ropeObject = s.scene->CreateObject("rope", &solverObject);
        auto& rope = ropeObject.AddComponent<RopeActor>();
        rope.SetBlueprint(Blueprint({-1, 4.0f + i, 0}, {1, 4.0f + i, 0}, 0.1f));
        made.push_back(&rope);
      }
      otherSolver.SetActive(false);
    });
    s.Step(30);
    ASSERT_TRUE(done);
    EXPECT_EQ(otherRope.GetComponent<RopeActor>()->ParticleCount(), 0);
    // The new ropes joined the steps after the one that made them: they fall.
    ASSERT_EQ(made.size(), 20u);
    for (size_t i = 0; i < made.size(); ++i) {
      const glm::vec3 p = made[i]->Solver()->ToWorld(made[i]->ParticlePosition(made[i]->Particles()[0]));
      EXPECT_LT(p.y, 4.0f + static_cast<float>(i) - 0.01f) << i;
    }
  }
}

// Two runs of a rope scene with a swinging body, a kinematic platform the rope slides over
// and a box the rope lies on give the same poses to the bit.
std::vector<glm::vec3> RunRopeScene() {
  RopeScene s;
  SceneObject& ball = AddSwing(s);
  SceneObject& platform = s.scene->CreateObject("platform");
  platform.GetTransform().SetPosition({1.5f, -1.5f, 0});
  platform.AddComponent<RigidBody>().isKinematic = true;
  platform.AddComponent<BoxCollider>().size = {1, 0.2f, 1};
  platform.AddComponent<RopeCollider>();
  for (int f = 0; f < 120; ++f) {
    platform.GetTransform().SetPosition({1.5f + 0.02f * f, -1.5f, 0});
    s.Step(1);
  }
  return SwingPoses(s, ball);
}

TEST(RopeSystem, TwoRunsOfARopeSceneAreBitIdentical) {
  const auto a = RunRopeScene();
  const auto b = RunRopeScene();
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)), 0);
}

// Disabling the scene's FixedStepUpdater switches coupled stepping off: with autoSimulation
// off nothing steps the world any more; enabled again, the coupled steps go on.
TEST(RopeSystem, TheUpdaterSwitchesCoupledStepping) {
  RopeScene s;
  auto* updater = s.scene->FindObjectOfType<FixedStepUpdater>();
  ASSERT_NE(updater, nullptr);
  Physics& physics = s.scene->Service<Physics>();
  s.Step(1);
  EXPECT_EQ(physics.StepCount(), updater->substeps);
  updater->SetEnabled(false);
  s.Step(1);
  EXPECT_EQ(physics.StepCount(), updater->substeps);
  physics.autoSimulation = true;
  s.Step(1);
  EXPECT_EQ(physics.StepCount(), updater->substeps + 1);
  // With autoSimulation on, the updater waits: the world steps once per fixed step.
  updater->SetEnabled(true);
  s.Step(1);
  EXPECT_EQ(physics.StepCount(), updater->substeps + 2);
  physics.autoSimulation = false;
  s.Step(1);
  EXPECT_EQ(physics.StepCount(), 2 * updater->substeps + 2);
}

}  // namespace
}  // namespace airlift
