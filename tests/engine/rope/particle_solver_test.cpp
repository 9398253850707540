#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/rope/rope_collider.h"
#include "tests/engine/rope/rope_scene.h"

namespace airlift {
namespace {

using test::Blueprint;
using test::RopeScene;

constexpr float kLagLimit = 0.01f;  // m

// Before its first step a solver's frame is where its object is now, so a rope built then
// starts where it was placed and stays there.
TEST(ParticleSolver, ARopeBuiltBeforeTheFirstStepIsBuiltInTheSolversFrame) {
  RopeScene s;
  s.solver->GetTransform().SetPosition({5, 2, -1});
  s.solver->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  s.solver->gravity = glm::vec3(0.0f);
  s.solver->damping = 0.0f;
  const auto blueprint = Blueprint({0, 0, 0}, {2, 0, 0}, 0.1f);
  s.MakeRope(blueprint);
  const Transform& t = s.ropeObject->GetTransform();
  auto check = [&](const char* when) {
    const auto& points = blueprint->Particles().positions;
    ASSERT_EQ(static_cast<size_t>(s.rope->ParticleCount()), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      const glm::vec3 world = s.solver->ToWorld(s.rope->ParticlePosition(s.rope->Particles()[i]));
      EXPECT_NEAR(glm::length(world - t.TransformPoint(points[i])), 0.0f, 1e-3f) << when << ", particle " << i;
    }
  };
  check("built");
  s.Step(3);
  check("stepped");
}

// Moves its kinematic body along `direction`, the speed ramping up to `speed` over `ramp` s
// after `wait` s at rest.
class Glider final : public Behaviour {
 public:
  glm::vec3 direction{1, 0, 0};
  float speed = 5.0f, ramp = 1.0f, wait = 0.5f;
  float time = 0.0f;

 protected:
  void FixedUpdate() override {
    const float dt = GetEngine()->GetTime().FixedDeltaTime();
    time += dt;
    const float v = time < wait ? 0.0f : speed * std::min(1.0f, (time - wait) / ramp);
    RigidBody& body = *Owner().GetComponent<RigidBody>();
    body.MovePosition(GetTransform().Position() + direction * v * dt);
  }
};

struct LagCase {
  const char* name;
  bool coupled;
  glm::vec3 direction;
  // s to reach 5 m/s. A glide's speed changes once per fixed step, so a step's whole speed-up
  // falls on one substep: on a level platform friction holds the rope only while
  // a dt h < mu g h^2, that is a < 0.6 g / 8 = 0.74 m/s^2; climbing presses it on harder.
  float ramp;
};

class RideTest : public ::testing::TestWithParam<LagCase> {};

// A rope lying on a kinematic platform that speeds up to 5 m/s: the platform is met where
// it is in every substep, so the rope rides it without sinking in or falling behind.
TEST_P(RideTest, ARopeRidingAPlatformAtFiveMetresASecondLagsUnderOneCentimetre) {
  const LagCase c = GetParam();
  RopeScene s(c.coupled);
  SceneObject& platform = s.scene->CreateObject("platform");
  platform.AddComponent<RigidBody>().isKinematic = true;
  platform.AddComponent<BoxCollider>().size = {4, 0.2f, 2};
  platform.AddComponent<RopeCollider>().phase = 0;
  auto& glider = platform.AddComponent<Glider>();
  glider.direction = glm::normalize(c.direction);
  glider.ramp = c.ramp;
  s.MakeRope(Blueprint({-1, 0.16f, 0}, {1, 0.16f, 0}, 0.1f));
  const int settle = 30;  // frames of the wait, on the platform at rest
  s.Step(settle);
  std::vector<glm::vec3> offsets;
  for (int p : s.rope->Particles()) offsets.push_back(s.rope->ParticlePosition(p) - platform.GetTransform().Position());
  float worst = 0.0f, fastest = 0.0f;
  glm::vec3 last = platform.GetTransform().Position();
  const int frames = static_cast<int>((c.ramp + 1.0f) * 60.0f);
  for (int f = 0; f < frames; ++f) {
    s.Step(1);
    const glm::vec3 at = platform.GetTransform().Position();
    fastest = std::max(fastest, glm::length(at - last) * 60.0f);
    last = at;
    for (size_t i = 0; i < offsets.size(); ++i) {
      const float lag = glm::length(s.rope->ParticlePosition(s.rope->Particles()[i]) - at - offsets[i]);
      worst = std::max(worst, lag);
      ASSERT_LT(lag, kLagLimit) << "frame " << f << ", particle " << i;
    }
  }
  EXPECT_GT(fastest, 4.99f);
  RecordProperty("worstLagMm", std::to_string(worst * 1000.0f));
}

INSTANTIATE_TEST_SUITE_P(Moves, RideTest,
                         ::testing::Values(LagCase{"CoupledUpAndSideways", true, {3, 4, 0}, 2.0f},
                                           LagCase{"CoupledSideways", true, {0, 0, 1}, 7.0f},
                                           LagCase{"AutoUpAndSideways", false, {3, 4, 0}, 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SwingCase {
  const char* name;
  bool coupled;
  float limit;  // m
};

class SwingTest : public ::testing::TestWithParam<SwingCase> {};

// A rope hanging from a static attachment on a pendulum bob that swings through 10 m/s: the
// pinned end stays on its target in every frame. A solver stepping on its own goes before the
// world's step and cannot foresee the hinge's pull during it: about v^2/r dt^2, 1.5 cm here.
TEST_P(SwingTest, APinOnABodySwingingAtTenMetresASecondStaysOnItsTarget) {
  const SwingCase c = GetParam();
  RopeScene s(c.coupled);
  SceneObject& bob = s.scene->CreateObject("bob");
  bob.GetTransform().SetPosition({2, 0, 0});
  auto& body = bob.AddComponent<RigidBody>();
  body.mass = 5.0f;
  body.angularDrag = 0.0f;
  bob.AddComponent<BoxCollider>().size = glm::vec3(0.2f);
  auto& hinge = bob.AddComponent<HingeJoint>();
  hinge.anchor = {-2, 0, 0};
  hinge.axis = {0, 0, 1};
  // Down at 7.8 m/s from level: sqrt(7.8^2 + 2 g 2 m) = 10 m/s at the bottom.
  body.SetVelocity({0, -7.8f, 0});
  body.SetAngularVelocity({0, 0, -7.8f / 2.0f});
  SceneObject& hook = bob.CreateChild("hook");
  hook.GetTransform().SetLocalPosition({0.2f, 0, 0});
  s.MakeRope(Blueprint({2.2f, 0, 0}, {2.2f, -1.5f, 0}, 0.05f));
  s.Attach(0, hook.GetTransform(), AttachmentType::Static);
  float worst = 0.0f, fastest = 0.0f;
  glm::vec3 last = hook.GetTransform().Position();
  for (int f = 0; f < 120; ++f) {
    s.Step(1);
    const glm::vec3 target = hook.GetTransform().Position();
    fastest = std::max(fastest, glm::length(target - last) * 60.0f);
    last = target;
    const float lag = glm::length(s.solver->ToWorld(s.rope->ParticlePosition(s.rope->GroupParticle(0))) - target);
    worst = std::max(worst, lag);
    ASSERT_LT(lag, c.limit) << "frame " << f;
  }
  EXPECT_GT(fastest, 9.5f);
  RecordProperty("worstLagMm", std::to_string(worst * 1000.0f));
}

INSTANTIATE_TEST_SUITE_P(Stepping, SwingTest,
                         ::testing::Values(SwingCase{"Coupled", true, kLagLimit}, SwingCase{"Auto", false, 0.02f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The rope sees every collider of an object, each with its own shape: a rope dropped on the
// object's second collider, a sphere, drapes over it.
TEST(ParticleSolver, EveryColliderOfAnObjectIsSeenWithItsShape) {
  RopeScene s;
  SceneObject& thing = s.scene->CreateObject("thing");
  thing.AddComponent<BoxCollider>();
  auto& sphere = thing.AddComponent<SphereCollider>();
  sphere.center = {3, 0, 0};
  sphere.radius = 0.5f;
  auto& rope = thing.AddComponent<RopeCollider>();
  s.solver->damping = 1.0f;
  s.MakeRope(Blueprint({2.4f, 0.8f, 0}, {3.6f, 0.8f, 0}, 0.05f, 0.05f, 1.0f));
  int sphereContacts = 0;
  const int sphereId = rope.IndexOf(sphere);
  s.solver->AddCollisionListener([&](ParticleSolver&, std::span<const ParticleContact> contacts) {
    for (const ParticleContact& c : contacts) sphereContacts += c.collider == sphereId ? 1 : 0;
  });
  s.Step(120);
  EXPECT_GT(sphereContacts, 0);
  const float radius = s.solver->Simulation().Radii()[s.rope->Particles()[0]];
  float nearest = INFINITY;
  for (int p : s.rope->Particles()) {
    const float d = glm::length(s.rope->ParticlePosition(p) - glm::vec3(3, 0, 0));
    nearest = std::min(nearest, d);
    EXPECT_GT(d, 0.5f + radius - 0.005f) << "particle " << p << " inside the sphere";
  }
  // Resting on the round top, not on a box around it.
  EXPECT_NEAR(nearest, 0.5f + radius, 0.01f);
}

}  // namespace
}  // namespace airlift
