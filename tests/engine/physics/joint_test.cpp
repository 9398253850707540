#include <algorithm>
#include <cmath>
#include <string>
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

// A chain of light links holding a heavy weight, swinging from the world: how far its joints
// open while it swings depends on the solver passes each joint gets.
struct ChainRun {
  float worstGap = 0.0f;      // m, the widest any joint opened
  float worstSpeed = 0.0f;    // m/s, of the weight
  glm::vec3 weightEnd{0.0f};  // where the weight is after the run
};

ChainRun SwingChain(int worldPasses, int jointPasses) {
  PhysicsScene s;
  PhysicsSettings settings = s.World().Settings();
  settings.solverIterations = worldPasses;
  s.World().SetSettings(settings);
  // Stepped in small steps, as the game's rope updater steps the world.
  s.World().autoSimulation = false;
  s.Object("stepper", {0, 0, 0}).AddComponent<test::Substepper>();
  constexpr int kLinks = 6;
  constexpr float kSpacing = 0.5f;
  std::vector<RigidBody*> bodies;
  std::vector<Joint*> joints;
  for (int i = 0; i <= kLinks; ++i) {
    // Laid out sideways, so that it falls into a swing.
    RigidBody& b = s.DynamicSphere("link" + std::to_string(i), {kSpacing * (i + 1), 10, 0}, 0.1f);
    b.mass = i == kLinks ? 20.0f : 0.5f;
    auto& j = b.Owner().AddComponent<ConfigurableJoint>();
    j.xMotion = j.yMotion = j.zMotion = ConfigurableJointMotion::Locked;
    j.anchor = {-kSpacing, 0, 0};
    if (!bodies.empty()) j.connectedBody = bodies.back();
    j.solverIterations = jointPasses;
    bodies.push_back(&b);
    joints.push_back(&j);
  }
  ChainRun run;
  for (int frame = 0; frame < 90; ++frame) {
    s.Frames(1);
    for (size_t i = 0; i < bodies.size(); ++i) {
      const glm::vec3 own = bodies[i]->Position() + bodies[i]->Rotation() * joints[i]->anchor;
      const glm::vec3 other = i == 0 ? glm::vec3(0, 10, 0) : bodies[i - 1]->Position();
      run.worstGap = std::max(run.worstGap, glm::distance(own, other));
    }
    run.worstSpeed = std::max(run.worstSpeed, glm::length(bodies.back()->Velocity()));
  }
  run.weightEnd = bodies.back()->Position();
  return run;
}

TEST(JointTest, AJointsOwnSolverPassesSetHowFarItOpensUnderLoad) {
  const ChainRun world = SwingChain(40, 0);
  const ChainRun few = SwingChain(40, 3);
  const ChainRun raised = SwingChain(3, 40);
  const ChainRun same = SwingChain(40, 40);
  // The swing is under way in every run: the weight falls through its arc at several m/s.
  for (const ChainRun* run : {&world, &few, &raised}) {
    EXPECT_GT(run->worstSpeed, 4.0f);
    EXPECT_LT(run->worstSpeed, 15.0f) << "no joint let the weight fly";
  }
  // Three passes leave the chain loose (2 cm); the world's forty hold it within a few mm.
  EXPECT_GT(few.worstGap, 5.0f * world.worstGap);
  EXPECT_LT(world.worstGap, 0.005f);
  // Asking for more than the world's raises the step to them: as tight as forty everywhere.
  EXPECT_LT(raised.worstGap, 1.5f * world.worstGap);
  // 0 is the world's passes, exactly.
  EXPECT_EQ(world.weightEnd, same.weightEnd);
  EXPECT_EQ(world.worstGap, same.worstGap);
}

}  // namespace
}  // namespace airlift
