#include <gtest/gtest.h>

#include "engine/assets/instantiate.h"
#include "engine/rope/particle_attachment.h"

#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/rigid_body_adapter.h"
#include "engine/rope/rope_collider.h"
#include "tests/engine/rope/rope_scene.h"
#include "tests/support/allocation_count.h"

namespace airlift {
namespace {

using test::Blueprint;
using test::RopeScene;

// Warm coupled steps of a rope over a ledge, holding a body and pinned to a kinematic body
// that moves, allocate nothing: the solver snapshot, the bodies followed and the colliders
// gathered reuse their buffers.
TEST(RopeAllocation, WarmCoupledStepsAllocateNothing) {
  RopeScene s;
  SceneObject& ledge = s.scene->CreateObject("ledge");
  ledge.GetTransform().SetPosition({-1.25f, -0.2f, 0});
  ledge.AddComponent<BoxCollider>().size = {2.5f, 0.4f, 1};
  ledge.AddComponent<RopeCollider>();
  SceneObject& carrier = s.scene->CreateObject("carrier");
  carrier.GetTransform().SetPosition({-2, 0.06f, 0});
  carrier.AddComponent<RigidBody>().isKinematic = true;
  SceneObject& load = s.scene->CreateObject("load");
  load.GetTransform().SetPosition({0, -3.25f, 0});
  load.AddComponent<RigidBody>().mass = 10.0f;
  load.AddComponent<BoxCollider>().size = glm::vec3(0.5f);
  load.AddComponent<RigidBodyAdapter>();
  SceneObject& hook = load.CreateChild("hook");
  hook.GetTransform().SetLocalPosition({0, 0.25f, 0});
  auto blueprint = std::make_shared<RopeBlueprint>();
  blueprint->thickness = 0.05f;
  blueprint->resolution = 0.5f;
  for (const glm::vec3& p : {glm::vec3(-2, 0.06f, 0), glm::vec3(0, 0.06f, 0), glm::vec3(0, -3, 0)}) {
    blueprint->AddControlPoint(test::Point(p, 0.1f));
  }
  blueprint->ClearDefaultPoints();
  blueprint->Generate();
  s.MakeRope(blueprint);
  s.Attach(0, carrier.GetTransform(), AttachmentType::Static);
  s.Attach(2, hook.GetTransform(), AttachmentType::Dynamic);
  auto frame = [&](int f) {
    carrier.GetTransform().SetPosition({-2.0f + 0.001f * static_cast<float>(f % 60), 0.06f, 0});
    s.Step(1);
  };
  for (int f = 0; f < 120; ++f) frame(f);
  const long before = testing::allocationCount.load();
  for (int f = 0; f < 120; ++f) frame(f);
  EXPECT_EQ(testing::allocationCount.load() - before, 0);
}

// A solver object and a rope made ahead of time, outside the scene, and sized there (the way a
// level makes its rope segments as it loads), join the running scene, get their blueprint, are
// pinned and swing without allocating: the rope's whole life in play. And they do swing: the
// free end falls and the rope stays near its length.
TEST(RopeAllocation, ARopeMadeAheadJoinsThePlayWithoutAllocating) {
  RopeScene s;
  s.Step(2);
  auto solverObject = std::make_unique<SceneObject>("segment solver");
  solverObject->AddComponent<ParticleSolver>().Reserve();
  solverObject->ReserveChildren(1);
  auto ropeObject = std::make_unique<SceneObject>("segment");
  RopeActor& actor = ropeObject->AddComponent<RopeActor>();
  actor.Reserve();
  ParticleAttachment& start = ropeObject->AddComponent<ParticleAttachment>();
  auto blueprint = std::make_shared<RopeBlueprint>();
  blueprint->Reserve(2, ParticleSolver::kReservedParticles);
  SceneObject& anchor = s.scene->CreateObject("anchor");
  anchor.GetTransform().SetPosition({0, 2, 0});
  ParticleSolver::ReserveInScene(*s.scene, 4);
  s.Step(1);

  const long before = testing::allocationCount.load();
  SceneObject& joined = s.scene->Adopt(std::move(solverObject));
  SceneObject& rope = AdoptAt(std::move(ropeObject), *s.scene, glm::vec3(0, 2, 0), glm::quat(1, 0, 0, 0), &joined);
  blueprint->AddControlPoint(test::Point({0, 0, 0}, 0.1f));
  blueprint->AddControlPoint(test::Point({1.5f, 0, 0}, 0.1f));
  blueprint->ClearDefaultPoints();
  blueprint->Generate();
  actor.SetBlueprint(blueprint);
  start.particleGroup = 0;
  start.SetTarget(&anchor.GetTransform());
  start.type = AttachmentType::Static;
  float lowest = 2.0f, stretch = 0.0f;
  const int end = actor.GroupParticle(1);
  for (int f = 0; f < 60; ++f) {
    s.Step(1);
    lowest = std::min(lowest, actor.ParticlePosition(end).y);
    stretch = std::max(stretch, actor.LargestStretch());
  }
  EXPECT_EQ(testing::allocationCount.load() - before, 0);
  EXPECT_EQ(rope.Parent(), &joined);
  EXPECT_NEAR(actor.RestLength(), 1.5f, 0.01f);
  EXPECT_LT(lowest, 1.0f) << "the free end swings down from beside the pinned start, 2 m up";
  EXPECT_LT(stretch, 0.05f);
}

}  // namespace
}  // namespace airlift
