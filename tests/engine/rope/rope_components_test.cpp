/*
 * Builds ropes from blueprints and checks particle layout, attachments, reeling, contact phases,
 * tearing, switching off and on, slot reuse and repeatability. The scene tests share one path:
 * MakeRope gives a blueprint to the rope in the solver, Attach ties a particle group to a
 * Transform, Step runs whole frames, and the results are read back from the rope, the solver's
 * simulation or the bodies. MakeRope has to come before Attach and before any use of s.rope.
 * Particles are named by simulation index, which the tests look up through Particles() or
 * GroupParticle() when they need it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/collider_registry.h"
#include "engine/rope/fixed_step_updater.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rigid_body_adapter.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "engine/rope/rope_collider.h"
#include "engine/rope/rope_cursor.h"
#include "engine/rope/rope_system.h"
#include "tests/engine/rope/rope_scene.h"

namespace airlift {
namespace {

using test::AddSwing;
using test::Blueprint;
using test::Point;
using test::RopeScene;
using test::SwingPoses;


// The ends lie 3 m and 4 m apart on two axes, so the path is sqrt(9 + 16) = 5 m. A group's value
// is a particle index: the first group is particle 0, the last is the final particle.
TEST(RopeBlueprint, TwoPointsGiveAGroupAtEachEndAndThePathLength) {
  const auto b = Blueprint({0, 0, 0}, {3, 4, 0}, 0.1f);
  ASSERT_TRUE(b->Generated());
  const RopeParticles& p = b->Particles();
  ASSERT_EQ(p.groups.size(), 2u);
  EXPECT_EQ(p.groups[0], 0);
  EXPECT_EQ(p.groups[1], static_cast<int>(p.positions.size()) - 1);
  EXPECT_NEAR(p.restLength, 5.0f, 1e-4f);
  float sum = 0.0f;
  for (float l : p.restLengths) sum += l;
  EXPECT_NEAR(sum, 5.0f, 1e-4f);
  // Spacing near the resolution's: 2 * 0.05 / 0.5 = 0.2 m.
  EXPECT_NEAR(p.restLengths[0], 0.2f, 0.01f);
}

// Generating again replaces the particles (it does not add to them), and room reserved ahead
// changes none of them.
TEST(RopeBlueprint, ReservedOrNotAndGeneratedTwiceItGivesTheSameParticles) {
  const auto plain = Blueprint({0, 0, 0}, {3, 4, 0}, 0.1f);
  RopeBlueprint roomy;
  // Room for 2 control points and 256 particles, far above the 26 or so that 5 m at 0.2 m spacing
  // needs, so spare capacity must not leak into the sizes compared below.
  roomy.Reserve(2, 256);
  roomy.AddControlPoint(test::Point({0, 0, 0}, 0.1f));
  roomy.AddControlPoint(test::Point({3, 4, 0}, 0.1f));
  roomy.ClearDefaultPoints();
  // Thickness and resolution set the spacing, so both must match the plain blueprint or the
  // particle counts would differ.
  roomy.thickness = plain->thickness;
  roomy.resolution = plain->resolution;
  for (int round = 0; round < 2; ++round) {
    roomy.Generate();
    ASSERT_TRUE(roomy.Generated());
    const RopeParticles& a = plain->Particles();
    const RopeParticles& b = roomy.Particles();
    ASSERT_EQ(b.positions.size(), a.positions.size()) << "round " << round;
    // Exact equality is right here: the same arithmetic runs on the same inputs, so no rounding
    // difference is allowed for.
    EXPECT_EQ(b.positions, a.positions);
    EXPECT_EQ(b.restLengths, a.restLengths);
    EXPECT_EQ(b.inverseMasses, a.inverseMasses);
    EXPECT_EQ(b.groups, a.groups);
    EXPECT_EQ(b.restLength, a.restLength);
  }
}

// With the default points cleared and none added there is no path at all; Generate must return
// normally and leave Generated() false.
TEST(RopeBlueprint, TooFewPointsIsAnErrorNotACrash) {
  RopeBlueprint b;
  b.ClearDefaultPoints();
  b.Generate();
  EXPECT_FALSE(b.Generated());
}

TEST(ParticleAttachment, StaticAttachmentFollowsAMovingTransformExactly) {
  RopeScene s;
  s.MakeRope(Blueprint({0, 0, 0}, {0, -2, 0}, 0.1f));
  SceneObject& anchor = s.scene->CreateObject("anchor");
  s.Attach(0, anchor.GetTransform(), AttachmentType::Static);
  for (int f = 0; f < 60; ++f) {
    // The target moves before the step, at up to 0.1 m a frame (6 m/s), so the pin has to reach
    // the new pose within that same step.
    anchor.GetTransform().SetPosition({std::sin(f * 0.1f), 0.5f * f / 60.0f, 0});
    s.Step(1);
    const glm::vec3 particle = s.solver->ToWorld(s.rope->ParticlePosition(s.rope->GroupParticle(0)));
    EXPECT_EQ(particle, anchor.GetTransform().Position()) << "frame " << f;
  }
}

// A 10 kg body on a 5 m rope of 0.1 kg particles, coupled substep by substep.
TEST(FixedStepUpdater, HeavyBodySettlesOnTheRopeWithoutStretchOrJitter) {
  RopeScene s;
  s.solver->damping = 0.5f;
  // Resolution 1 gives a spacing of 2 * 0.05 / 1 = 0.1 m, so about 51 particles, 5 kg of rope
  // above a 10 kg load.
  s.MakeRope(Blueprint({0, 0, 0}, {0, -5, 0}, 0.1f, 0.05f, 1.0f));
  SceneObject& anchor = s.scene->CreateObject("anchor");
  SceneObject& box = s.scene->CreateObject("box");
  // The box's centre is half its 0.5 m height below the rope's end at -5, and the hook sits 0.25 m
  // above the centre, so the attachment starts with no gap to close.
  box.GetTransform().SetPosition({0, -5.25f, 0});
  auto& body = box.AddComponent<RigidBody>();
  body.mass = 10.0f;
  box.AddComponent<BoxCollider>().size = glm::vec3(0.5f);
  SceneObject& hook = box.CreateChild("hook");
  hook.GetTransform().SetLocalPosition({0, 0.25f, 0});
  s.Attach(0, anchor.GetTransform(), AttachmentType::Static);
  s.Attach(1, hook.GetTransform(), AttachmentType::Dynamic);
  s.Step(240);
  EXPECT_LE(s.LargestStretch(), 0.01f);
  float fastest = 0.0f;
  for (const glm::vec3& v : s.solver->Simulation().Velocities()) fastest = std::max(fastest, glm::length(v));
  EXPECT_LT(fastest, 0.01f);
  // The rope holds the body up (a free 10 kg body would have fallen 70 m) ...
  EXPECT_NEAR(box.GetTransform().Position().y, -5.25f, 0.1f);
  EXPECT_LT(glm::length(body.Velocity()), 0.01f);
  // ... and the body pulls the rope taut: its end hangs straight below the anchor.
  const glm::vec3 end = s.rope->ParticlePosition(s.rope->GroupParticle(1));
  // The 1 % stretch allowed above is 0.05 m on a 5 m rope, which this margin just covers.
  EXPECT_NEAR(end.y, -5.0f, 0.06f);
}

// A rope hanging from a pin with a 1 kg box on its end: the cursor reels at the top.
// (Between two static pins a shortening stalls once the ends win; see rope_reel_test.)
TEST(RopeCursor, ShortensAndLengthensKeepingAttachmentsAndSpacing) {
  RopeScene s;
  s.MakeRope(Blueprint({0, 0, 0}, {0, -10, 0}, 0.1f));
  auto& cursor = s.ropeObject->AddComponent<RopeCursor>();
  SceneObject& a = s.scene->CreateObject("a");
  SceneObject& box = s.scene->CreateObject("box");
  box.GetTransform().SetPosition({0, -10.1f, 0});
  box.AddComponent<RigidBody>().mass = 1.0f;
  box.AddComponent<BoxCollider>().size = glm::vec3(0.2f);
  SceneObject& hook = box.CreateChild("hook");
  hook.GetTransform().SetLocalPosition({0, 0.1f, 0});
  s.Attach(0, a.GetTransform(), AttachmentType::Static);
  s.Attach(1, hook.GetTransform(), AttachmentType::Dynamic);
  const float spacing = s.rope->blueprint->Spacing();
  auto check = [&] {
    // With a spacing of 0.2 m each element must stay between 0.1 and 0.3 m. Going from 10 m to 1 m
    // therefore has to remove elements: about 50 of them merely shrunk would be 0.02 m each.
    for (int e = 0; e < s.rope->ElementCount(); ++e) {
      EXPECT_NEAR(s.rope->Element(e).restLength, spacing, spacing * 0.5f);
    }
    // The static end must match its target exactly, while the dynamic end, solved together with a
    // moving body, gets 1 cm.
    EXPECT_EQ(s.solver->ToWorld(s.rope->ParticlePosition(s.rope->GroupParticle(0))), a.GetTransform().Position());
    const glm::vec3 end = s.solver->ToWorld(s.rope->ParticlePosition(s.rope->GroupParticle(1)));
    EXPECT_LT(glm::length(end - hook.GetTransform().Position()), 0.01f);
  };
  // 100 % of the current length per second, frame by frame.
  while (s.rope->RestLength() > 1.0f) {
    const float l = s.rope->RestLength();
    // Each frame takes 1/60 of what is left, so 10 m comes down to 1 m in about 137 frames. The
    // clamp makes the last change land on 1 m instead of below it.
    cursor.ChangeLength(std::max(1.0f, l - l / 60.0f));
    s.Step(1);
    check();
  }
  EXPECT_FLOAT_EQ(s.rope->RestLength(), 1.0f);
  while (s.rope->RestLength() < 10.0f) {
    const float l = s.rope->RestLength();
    cursor.ChangeLength(std::min(10.0f, l + l / 60.0f));
    s.Step(1);
    check();
  }
  EXPECT_FLOAT_EQ(s.rope->RestLength(), 10.0f);
}

// Phase 1 is the one the rope has here, and a collider of the same phase is not touched.
struct PhaseCase {
  const char* name;
  int colliderPhase;
  bool touches;
};

class RopeContactTest : public ::testing::TestWithParam<PhaseCase> {};

// The box's top is at 0.5 m and the rope's underside at 0.95 m, so it lands after about 0.3 s,
// well within the 90 steps. The listener is called once per step even when the span is empty,
// which is why both cases expect 90 events.
TEST_P(RopeContactTest, ContactsNameTheRegistryIndexOncePerStep) {
  RopeScene s;
  s.MakeRope(Blueprint({-1, 1, 0}, {1, 1, 0}, 0.1f));
  SceneObject& box = s.scene->CreateObject("box");
  box.AddComponent<BoxCollider>().size = {4, 1, 4};
  auto& rc = box.AddComponent<RopeCollider>();
  rc.phase = GetParam().colliderPhase;
  int events = 0;
  bool touched = false, indexOk = true;
  s.solver->AddCollisionListener([&](ParticleSolver&, std::span<const ParticleContact> contacts) {
    ++events;
    for (const ParticleContact& c : contacts) {
      // A contact can be reported while there is still a gap, so only those under 1 cm count as
      // touching.
      if (c.distance < 0.01f) touched = true;
      indexOk = indexOk && c.collider == rc.Index() && ColliderRegistry::Instance().Owner(c.collider) == &rc;
    }
  });
  s.Step(90);
  EXPECT_EQ(events, 90);
  EXPECT_EQ(touched, GetParam().touches);
  EXPECT_TRUE(indexOk);
}

INSTANTIATE_TEST_SUITE_P(Phases, RopeContactTest,
                         ::testing::Values(PhaseCase{"OtherPhase", 0, true}, PhaseCase{"SamePhase", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RopeActor, TearSplitsAndForcesMoveEveryParticle) {
  RopeScene s;
  s.MakeRope(Blueprint({0, 0, 0}, {4, 0, 0}, 0.1f));
  const int elements = s.rope->ElementCount();
  ASSERT_TRUE(s.rope->Tear(elements / 2));
  // A tear cuts between elements and removes none. The same elements in two chains need one
  // particle more than before.
  EXPECT_EQ(s.rope->ElementCount(), elements);
  EXPECT_EQ(s.solver->Simulation().ChainCount(), 2);
  s.solver->gravity = glm::vec3(0.0f);
  // Taken after the tear, so the list matches the particles of both halves.
  std::vector<glm::vec3> before;
  for (int p : s.rope->Particles()) before.push_back(s.rope->ParticlePosition(p));
  s.rope->AddForce({0, 0, 5}, ForceMode::Force);
  s.Step(1);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_GT(s.rope->ParticlePosition(s.rope->Particles()[i]).z, before[i].z) << i;
  }
}

// Disabled, a rope leaves the simulation: it neither moves nor touches anything. Enabled
// again, it goes on from where and how fast it was.
TEST(RopeActor, ADisabledRopeStopsAndReportsNothingAndGoesOnWhenEnabled) {
  RopeScene s;
  s.solver->damping = 0.0f;
  s.MakeRope(Blueprint({-1, 1.5f, 0}, {1, 1.5f, 0}, 0.1f));
  SceneObject& box = s.scene->CreateObject("box");
  box.AddComponent<BoxCollider>().size = {4, 1, 4};
  box.AddComponent<RopeCollider>();
  int contacts = 0;
  s.solver->AddCollisionListener([&](ParticleSolver&, std::span<const ParticleContact> c) {
    contacts += static_cast<int>(c.size());
  });
  s.Step(10);  // falling, 1.5 m above the box's top
  ASSERT_EQ(contacts, 0);
  std::vector<glm::vec3> positions, velocities;
  for (int p : s.rope->Particles()) {
    positions.push_back(s.rope->ParticlePosition(p));
    velocities.push_back(s.solver->Simulation().Velocities()[p]);
  }
  // The rope must be moving when it is disabled, or the velocity comparison below would prove
  // nothing; 10 frames of free fall give about 1.6 m/s.
  ASSERT_LT(velocities.front().y, -1.0f);
  s.rope->SetEnabled(false);
  s.Step(90);  // time enough to fall onto the box
  EXPECT_EQ(contacts, 0);
  s.rope->SetEnabled(true);
  ASSERT_EQ(static_cast<size_t>(s.rope->ParticleCount()), positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    // Looked up again by place in the rope, since the simulation index may differ after enabling.
    // No step has run yet, so the state must be restored exactly.
    const int p = s.rope->Particles()[i];
    EXPECT_EQ(s.rope->ParticlePosition(p), positions[i]) << i;
    EXPECT_EQ(s.solver->Simulation().Velocities()[p], velocities[i]) << i;
  }
  s.Step(60);
  EXPECT_GT(contacts, 0);
}

// Rebuilding a rope, torn or not, gives its slots back: the simulation's particle and chain
// counts stay as they were after the first build.
TEST(RopeActor, RebuildingARopeAThousandTimesLeavesTheSlotCountsFlat) {
  RopeScene s;
  const auto shortRope = Blueprint({0, 0, 0}, {2, 0, 0}, 0.1f);
  const auto longRope = Blueprint({0, 0, 0}, {4, 0, 0}, 0.1f);
  // Even cycles build the long rope, odd ones the short. Each is torn, so the next rebuild has two
  // chains to give back, and only every tenth cycle steps, so most rebuilds follow one another
  // with no step between. A failed ASSERT in here leaves only the lambda, not the test.
  auto cycle = [&](int i) {
    s.rope->SetBlueprint(i % 2 == 0 ? longRope : shortRope);
    ASSERT_TRUE(s.rope->Tear(1));
    if (i % 10 == 0) s.Step(1);
  };
  s.MakeRope(longRope);
  cycle(0);
  cycle(1);
  const ParticleSimulation& sim = s.solver->Simulation();
  // The baseline is taken once both lengths have been built and torn. The last cycle, 999, is odd
  // like cycle 1, so the counts compared belong to the same short, torn rope.
  const int particles = sim.ParticleCount(), chains = sim.ChainCount();
  for (int i = 2; i < 1000; ++i) cycle(i);
  EXPECT_EQ(sim.ParticleCount(), particles);
  EXPECT_EQ(sim.ChainCount(), chains);
}

// Each run has a scene of its own, and the poses are copied out before that scene is destroyed.
std::vector<glm::vec3> RunSwing() {
  RopeScene s;
  SceneObject& ball = AddSwing(s);
  s.Step(120);
  return SwingPoses(s, ball);
}

TEST(FixedStepUpdater, TwoRunsOfARopeSceneAreBitIdentical) {
  const auto a = RunSwing();
  const auto b = RunSwing();
  ASSERT_EQ(a.size(), b.size());
  // Comparing bytes is stricter than ==, as it also tells 0 from -0. The size check above keeps
  // memcmp from reading past the shorter vector.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)), 0);
}

}  // namespace
}  // namespace airlift
