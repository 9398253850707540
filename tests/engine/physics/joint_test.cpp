#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/physics/character_joint.h"
#include "engine/physics/configurable_joint.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "tests/engine/physics/physics_scene.h"

namespace airlift {
namespace {

using test::PhysicsScene;

constexpr double kGravity = 9.81;

// A sphere of radius r whose centre hangs L below a hinge. Physical pendulum, small angles:
// T = 2 pi sqrt(I_pivot / (m g L)), I_pivot = 2/5 m r^2 + m L^2 (parallel axis theorem).
TEST(HingeJointTest, SmallAnglePendulumPeriodMatchesThePhysicalPendulum) {
  PhysicsScene s;
  const float length = 1.0f, radius = 0.1f;
  const float angle = glm::radians(5.0f);
  RigidBody& bob = s.DynamicSphere("bob", {length * std::sin(angle), -length * std::cos(angle), 0}, radius);
  bob.angularDrag = 0;
  auto& hinge = bob.Owner().AddComponent<HingeJoint>();
  hinge.axis = {0, 0, 1};
  // The anchor is in the bob's local space: the pivot at the world origin.
  hinge.anchor = bob.GetTransform().InverseTransformPoint({0, 0, 0});

  // Times at which x crosses 0, linearly interpolated between steps.
  std::vector<double> crossings;
  double previous = bob.GetTransform().Position().x;
  const double dt = s.Dt();
  for (int i = 1; i <= 600 && crossings.size() < 7; ++i) {
    s.Frames(1);
    const double x = bob.GetTransform().Position().x;
    if ((previous > 0) != (x > 0)) crossings.push_back(dt * (i - 1) + dt * previous / (previous - x));
    previous = x;
  }
  ASSERT_GE(crossings.size(), 7u);
  const double measured = (crossings[6] - crossings[0]) / 3.0;  // three full periods
  const double inertia = 0.4 * radius * radius + length * length;
  const double analytic = 2 * glm::pi<double>() * std::sqrt(inertia / (kGravity * length));
  EXPECT_NEAR(measured, analytic, 0.02 * analytic);
  // The rod keeps its length.
  EXPECT_NEAR(glm::length(bob.GetTransform().Position()), length, 0.005);
}

TEST(HingeJointTest, LimitsHoldTheAngle) {
  PhysicsScene s;
  RigidBody& bar = s.DynamicBox("bar", {0.5f, 0, 0}, {1, 0.1f, 0.1f});
  bar.useGravity = false;
  auto& hinge = bar.Owner().AddComponent<HingeJoint>();
  hinge.anchor = {-0.5f, 0, 0};
  hinge.axis = {0, 0, 1};
  hinge.useLimits = true;
  hinge.limits = {-30, 30};
  s.Frames(1);
  bar.SetAngularVelocity({0, 0, 6});
  float largest = 0;
  for (int i = 0; i < 120; ++i) {
    s.Frames(1);
    largest = std::max(largest, std::abs(hinge.Angle()));
  }
  EXPECT_GT(largest, 25.0f);
  EXPECT_LT(largest, 33.0f);  // soft limit: a few degrees of give at this speed
}

// Each joint kind tied to the fixed world holds a hanging body where it was built.
TEST(JointTest, BodyJoinedToTheWorldHangsStill) {
  for (int kind = 0; kind < 4; ++kind) {
    PhysicsScene s;
    RigidBody& body = s.DynamicBox("body", {0, 5, 0});
    SceneObject& o = body.Owner();
    if (kind == 0) o.AddComponent<FixedJoint>();
    if (kind == 1) {
      auto& j = o.AddComponent<ConfigurableJoint>();
      j.xMotion = j.yMotion = j.zMotion = ConfigurableJointMotion::Locked;
      j.angularXMotion = j.angularYMotion = j.angularZMotion = ConfigurableJointMotion::Locked;
    }
    // Hinge and ball joints anchored at the centre of mass: nothing turns them.
    if (kind == 2) o.AddComponent<HingeJoint>();
    if (kind == 3) o.AddComponent<CharacterJoint>();
    s.Frames(120);
    const glm::vec3 p = body.GetTransform().Position();
    EXPECT_LT(glm::length(p - glm::vec3(0, 5, 0)), 1e-3f) << "kind " << kind;
    EXPECT_LT(glm::length(body.Velocity()), 1e-2f) << "kind " << kind;
  }
}

TEST(JointTest, DestroyingTheJointReleasesTheBody) {
  PhysicsScene s;
  RigidBody& body = s.DynamicBox("body", {0, 5, 0});
  auto& joint = body.Owner().AddComponent<FixedJoint>();
  s.Frames(30);
  EXPECT_NEAR(body.GetTransform().Position().y, 5, 1e-3);
  s.scene->Destroy(joint);
  s.Frames(30);
  EXPECT_LT(body.GetTransform().Position().y, 4);
}

TEST(JointTest, ChangingConnectedBodyAtRunTimeFollowsTheNewBody) {
  PhysicsScene s;
  SceneObject& carrier = s.Object("carrier", {3, 5, 0});
  carrier.AddComponent<BoxCollider>();
  RigidBody& carrierBody = carrier.AddComponent<RigidBody>();
  carrierBody.isKinematic = true;
  RigidBody& load = s.DynamicBox("load", {3, 3.5f, 0}, glm::vec3(0.5f));
  auto& joint = load.Owner().AddComponent<FixedJoint>();  // to the world first
  s.Frames(10);
  joint.connectedBody = &carrierBody;
  for (int i = 1; i <= 60; ++i) {
    carrierBody.MovePosition({3 + 0.02f * i, 5, 0});
    s.Frames(1);
  }
  // The load keeps its offset to the carrier: 1.5 m below it.
  const glm::vec3 offset = load.GetTransform().Position() - carrier.GetTransform().Position();
  EXPECT_NEAR(offset.x, 0, 0.02f);
  EXPECT_NEAR(offset.y, -1.5f, 0.02f);
  // Cleared, it hangs from the world where it is.
  joint.connectedBody = nullptr;
  s.Frames(1);
  const glm::vec3 there = load.GetTransform().Position();
  s.Frames(60);
  EXPECT_LT(glm::length(load.GetTransform().Position() - there), 0.01f);
}

TEST(JointTest, ConfigurableJointLocksAndFreesAxes) {
  PhysicsScene s;
  RigidBody& body = s.DynamicBox("body", {0, 10, 0});
  auto& j = body.Owner().AddComponent<ConfigurableJoint>();
  j.axis = {1, 0, 0};
  j.secondaryAxis = {0, 1, 0};
  j.xMotion = ConfigurableJointMotion::Locked;
  j.zMotion = ConfigurableJointMotion::Locked;
  j.yMotion = ConfigurableJointMotion::Free;
  j.angularXMotion = j.angularYMotion = j.angularZMotion = ConfigurableJointMotion::Locked;
  s.Frames(1);
  body.SetVelocity({4, 0, 4});
  s.Frames(60);
  const glm::vec3 p = body.GetTransform().Position();
  EXPECT_NEAR(p.x, 0, 0.01f);
  EXPECT_NEAR(p.z, 0, 0.01f);
  // Free along y: it falls (less than free fall's 5 m since the first step held it).
  EXPECT_LT(p.y, 6.0f);

  // Limited along y: it stops linearLimit below the anchor.
  j.yMotion = ConfigurableJointMotion::Limited;
  j.linearLimit = 0.5f;
  j.connectedAnchor = {0, 10, 0};
  j.autoConfigureConnectedAnchor = false;
  body.GetTransform().SetPosition({0, 10, 0});
  body.SetVelocity({0, 0, 0});
  s.Frames(120);
  EXPECT_NEAR(body.GetTransform().Position().y, 9.5f, 0.02f);
}

TEST(JointTest, CharacterJointSwingStaysWithinItsLimit) {
  PhysicsScene s;
  // A limb hanging from its top end, twist axis down the limb.
  RigidBody& limb = s.DynamicBox("limb", {0, -0.5f, 0}, {0.1f, 1, 0.1f});
  auto& j = limb.Owner().AddComponent<CharacterJoint>();
  j.anchor = {0, 0.5f, 0};
  j.axis = {0, 1, 0};
  j.swingAxis = {0, 0, 1};
  j.swing1Limit = 20;
  j.swing2Limit = 20;
  s.Frames(1);
  limb.SetVelocity({6, 0, 0});
  float largest = 0;
  for (int i = 0; i < 90; ++i) {
    s.Frames(1);
    const glm::vec3 down = glm::normalize(limb.GetTransform().Position());
    largest = std::max(largest, glm::degrees(std::acos(std::clamp(-down.y, -1.0f, 1.0f))));
  }
  EXPECT_GT(largest, 15.0f);
  // A limit acts from the step in which it is passed: at 12 rad/s up to 11 degrees of give.
  EXPECT_LT(largest, 26.0f);
}

TEST(JointTest, BreakForceBreaksAndRemovesTheJoint) {
  PhysicsScene s;
  RigidBody& body = s.DynamicBox("body", {0, 5, 0});
  body.mass = 10;  // weight 98 N
  auto& joint = body.Owner().AddComponent<FixedJoint>();
  joint.breakForce = 50;
  Ref<Joint> ref(&joint);
  s.Frames(5);
  EXPECT_FALSE(ref);
  EXPECT_LT(body.GetTransform().Position().y, 5);
}

}  // namespace
}  // namespace airlift
