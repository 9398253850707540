#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/joint_break_receiver.h"
#include "tests/engine/physics/physics_scene.h"

namespace airlift {
namespace {

using test::PhysicsScene;
using test::Substepper;

constexpr double kPi = glm::pi<double>();

// One fixed step per frame; with more than one substep the world is stepped in pieces.
void UseSubsteps(PhysicsScene& s, int substeps) {
  if (substeps <= 1) return;
  s.World().autoSimulation = false;
  s.scene->CreateObject("stepper").AddComponent<Substepper>().substeps = substeps;
}

// A weightless sphere on a hinge through its centre, axis z: it only turns.
// Moment of inertia of a solid sphere, I = 2/5 m r^2.
struct Wheel {
  RigidBody* body = nullptr;
  HingeJoint* hinge = nullptr;
  double inertia = 0;
};
Wheel MakeWheel(PhysicsScene& s, float mass = 2.0f, float radius = 0.5f) {
  Wheel w;
  w.body = &s.DynamicSphere("wheel", {0, 2, 0}, radius);
  w.body->mass = mass;
  w.body->useGravity = false;
  w.body->angularDrag = 0;
  w.hinge = &w.body->Owner().AddComponent<HingeJoint>();
  w.hinge->axis = {0, 0, 1};
  w.inertia = 0.4 * mass * radius * radius;
  return w;
}

class SubstepTest : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Substeps, SubstepTest, ::testing::Values(1, 8),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

TEST_P(SubstepTest, HingeAngleAndVelocityGrowAsTheBodyTurnsAboutTheAxis) {
  PhysicsScene s;
  UseSubsteps(s, GetParam());
  Wheel w = MakeWheel(s);
  s.Frames(1);
  w.body->SetAngularVelocity({0, 0, 1});  // rad/s about +z
  s.Frames(30);
  EXPECT_NEAR(w.hinge->Velocity(), glm::degrees(1.0f), 0.5f);
  EXPECT_NEAR(w.hinge->Angle(), glm::degrees(30 * s.Dt()), 0.5f);
}

// A motor of torque T spins the wheel up at T / I (Newton's second law for rotation) until the
// target speed, then holds it there; the impulse it may use scales with the step simulated.
TEST_P(SubstepTest, MotorSpeedsUpAtItsTorqueLimitAndHoldsTheTarget) {
  PhysicsScene s;
  UseSubsteps(s, GetParam());
  Wheel w = MakeWheel(s);
  const double torque = 0.5, target = 90;  // N m, deg/s
  w.hinge->useMotor = true;
  w.hinge->motor = {static_cast<float>(target), static_cast<float>(torque), false};
  const double rate = glm::degrees(torque / w.inertia);  // deg/s^2
  const double reachAt = target / rate;                  // s
  ASSERT_GT(reachAt, 0.5);                               // a slow spin-up, measurable
  double previous = 0, largest = 0;
  for (int i = 1; i <= 120; ++i) {
    s.Frames(1);
    const double t = i * s.Dt();
    const double v = w.hinge->Velocity();
    largest = std::max(largest, v);
    if (t < reachAt - 0.05) {
      EXPECT_NEAR(v, rate * t, 0.03 * rate * t + 0.5) << "t " << t;
      EXPECT_GE(v, previous) << "t " << t;
    }
    previous = v;
  }
  EXPECT_NEAR(previous, target, 0.5);
  EXPECT_LT(largest, target + 0.5);  // no overshoot
}

// Spring torque -k theta on inertia I: theta'' = -(k / I) theta, period T = 2 pi sqrt(I / k)
// (simple harmonic motion). With the critical damper c = 2 sqrt(k I) it settles without
// crossing the target.
TEST_P(SubstepTest, HingeSpringOscillatesWithThePeriodOfItsStiffness) {
  PhysicsScene s;
  UseSubsteps(s, GetParam());
  Wheel w = MakeWheel(s);
  const double k = 2.0;  // N m / rad
  w.hinge->useSpring = true;
  w.hinge->spring = {static_cast<float>(k), 0, 30};
  std::vector<double> crossings;  // upward crossings of the target
  double previous = 0, largest = 0;
  const double dt = s.Dt();
  for (int i = 1; i <= 300; ++i) {
    s.Frames(1);
    const double a = w.hinge->Angle() - 30;
    if (previous < 0 && a >= 0) crossings.push_back(dt * (i - 1) + dt * -previous / (a - previous));
    previous = a;
    largest = std::max(largest, std::abs(a));
  }
  ASSERT_GE(crossings.size(), 3u);
  const double measured = (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
  const double analytic = 2 * kPi * std::sqrt(w.inertia / k);
  EXPECT_NEAR(measured, analytic, 0.01 * analytic);
  EXPECT_LT(largest, 30.5);  // undamped: the amplitude neither grows nor decays much

  // Critically damped towards 0 from where it is now.
  w.hinge->spring = {static_cast<float>(k), static_cast<float>(2 * std::sqrt(k * w.inertia)), 0};
  const float start = w.hinge->Angle();
  const float sign = start > 0 ? 1.0f : -1.0f;
  for (int i = 0; i < 300; ++i) {
    s.Frames(1);
    EXPECT_GT(sign * w.hinge->Angle(), -0.5f) << "step " << i;  // never past the target
  }
  EXPECT_NEAR(w.hinge->Angle(), 0, 0.2f);
  // At rest: no jitter.
  const float rest = w.hinge->Angle();
  for (int i = 0; i < 30; ++i) {
    s.Frames(1);
    EXPECT_NEAR(w.hinge->Angle(), rest, 0.01f);
  }
}

// A horizontal beam welded to the world at its left end, loaded at its tip by a force that
// grows steadily. The weld carries the load F and the moment F d about its anchor (statics).
struct Beam {
  RigidBody* body = nullptr;
  FixedJoint* joint = nullptr;
  float lever = 2.0f;  // m from the anchor to the tip
};
Beam MakeBeam(PhysicsScene& s) {
  Beam b;
  b.body = &s.DynamicBox("beam", {1, 5, 0}, {2, 0.2f, 0.2f});
  b.body->useGravity = false;
  b.joint = &b.body->Owner().AddComponent<FixedJoint>();
  b.joint->anchor = {-1, 0, 0};
  return b;
}

class BreakRecorder final : public Behaviour, public JointBreakReceiver {
 public:
  std::vector<float> forces;
  bool jointPresent = false;
  bool jointBroken = false;
  void OnJointBreak(float breakForce) override {
    forces.push_back(breakForce);
    const Joint* j = Owner().GetComponent<Joint>();
    jointPresent = j != nullptr;
    jointBroken = j && j->IsBroken();
  }
};

// Returns the tip load (N) at which the weld broke, or -1.
float LoadAtBreak(PhysicsScene& s, Beam& beam, float growth, int frames) {
  Ref<Joint> joint(beam.joint);
  for (int i = 1; i <= frames; ++i) {
    const float load = growth * static_cast<float>(i);
    beam.body->AddForceAtPosition({0, -load, 0}, beam.body->GetTransform().TransformPoint({1, 0, 0}));
    s.Frames(1);
    if (!joint || joint->IsBroken()) return load;
  }
  return -1;
}

TEST_P(SubstepTest, BreakTorqueBreaksAtItsMomentAndNotBefore) {
  PhysicsScene s;
  UseSubsteps(s, GetParam());
  Beam beam = MakeBeam(s);
  const float breakTorque = 60;  // N m: a tip load of 30 N
  beam.joint->breakTorque = breakTorque;
  auto& recorder = beam.body->Owner().AddComponent<BreakRecorder>();
  const float load = LoadAtBreak(s, beam, 0.5f, 200);
  EXPECT_NEAR(load, breakTorque / beam.lever, 1.0f);
  ASSERT_EQ(recorder.forces.size(), 1u);
  EXPECT_NEAR(recorder.forces[0], load, 1.5f);  // the force it carried when it broke
  EXPECT_TRUE(recorder.jointPresent);
  EXPECT_TRUE(recorder.jointBroken);
  s.Frames(1);
  EXPECT_EQ(beam.body->Owner().GetComponent<Joint>(), nullptr);
  // Broken, the beam falls away under the load it carried.
  EXPECT_LT(beam.body->Velocity().y, 0.0f);
}

// The force limit is a force: a moment well above it, in N m, with a small force does not
// break the joint (it did when the limit bounded every constraint row, rotation rows too).
TEST_P(SubstepTest, BreakForceIgnoresTheMomentAndBreaksAtItsForce) {
  PhysicsScene s;
  UseSubsteps(s, GetParam());
  Beam beam = MakeBeam(s);
  beam.joint->breakForce = 40;  // N; a moment of 40 N m comes at only 20 N
  const float load = LoadAtBreak(s, beam, 0.5f, 200);
  EXPECT_NEAR(load, 40.0f, 1.0f);
}

TEST(JointBreakTest, ReceiversOnOtherObjectsAndUnbrokenJointsHearNothing) {
  PhysicsScene s;
  Beam beam = MakeBeam(s);
  beam.joint->breakForce = 5;
  auto& recorder = beam.body->Owner().AddComponent<BreakRecorder>();
  RigidBody& other = s.DynamicBox("other", {5, 5, 0});
  auto& otherRecorder = other.Owner().AddComponent<BreakRecorder>();
  other.Owner().AddComponent<FixedJoint>();
  beam.body->useGravity = true;
  beam.body->mass = 2;  // 19.6 N > 5 N at once
  s.Frames(2);
  EXPECT_EQ(recorder.forces.size(), 1u);
  EXPECT_TRUE(otherRecorder.forces.empty());
  EXPECT_NE(other.Owner().GetComponent<Joint>(), nullptr);
}

// A receiver that destroys the joint's object, or throws, ends nothing but itself.
class Demolisher final : public Behaviour, public JointBreakReceiver {
 public:
  bool destroyObject = false;
  void OnJointBreak(float) override {
    if (destroyObject) GetScene()->Destroy(Owner());
    throw std::runtime_error("receiver failed");
  }
};

TEST(JointBreakTest, ReceiversMayDestroyTheObjectOrThrow) {
  for (const bool destroyObject : {false, true}) {
    LogCapture log;
    PhysicsScene s;
    Beam beam = MakeBeam(s);
    beam.body->useGravity = true;
    beam.joint->breakForce = 1;
    beam.body->Owner().AddComponent<Demolisher>().destroyObject = destroyObject;
    auto& recorder = beam.body->Owner().AddComponent<BreakRecorder>();  // after the one that throws
    Ref<SceneObject> object(&beam.body->Owner());
    Ref<Joint> joint(beam.joint);
    s.Frames(3);
    EXPECT_FALSE(joint);
    EXPECT_EQ(static_cast<bool>(object), !destroyObject);
    EXPECT_TRUE(log.Contains("OnJointBreak: receiver failed"));
    if (!destroyObject) {
      EXPECT_EQ(recorder.forces.size(), 1u);
    }
  }
}

TEST(JointBreakTest, NegativeLimitsBreakAtOnce) {
  PhysicsScene s;
  Beam beam = MakeBeam(s);
  beam.body->useGravity = true;
  beam.joint->breakTorque = -1;
  Ref<Joint> ref(beam.joint);
  s.Frames(2);
  EXPECT_FALSE(ref);
}

// A limb hanging from a ball joint at its top, twist axis down the limb. Returns the largest
// swing (degrees between the limb and straight down) seen over `frames`, after a push.
struct Limb {
  RigidBody* body = nullptr;
  CharacterJoint* joint = nullptr;
};
Limb MakeLimb(PhysicsScene& s, float swing1, float swing2) {
  Limb l;
  l.body = &s.DynamicBox("limb", {0, -0.5f, 0}, {0.1f, 1, 0.1f});
  l.body->angularDrag = 0;
  l.joint = &l.body->Owner().AddComponent<CharacterJoint>();
  l.joint->anchor = {0, 0.5f, 0};
  l.joint->axis = {0, 1, 0};
  l.joint->swingAxis = {0, 0, 1};
  l.joint->swing1Limit = swing1;
  l.joint->swing2Limit = swing2;
  l.joint->lowTwistLimit = -10;
  l.joint->highTwistLimit = 10;
  return l;
}
float SwingOf(const Limb& l) {
  const glm::vec3 down = glm::normalize(l.body->GetTransform().Position());
  return glm::degrees(std::acos(std::clamp(-down.y, -1.0f, 1.0f)));
}

struct ConeCase {
  float swing1, swing2;  // limits, degrees
  glm::vec3 push;        // m/s at the limb's centre
  float expected;        // the limit it swings up to
};

class ConeTest : public ::testing::TestWithParam<std::tuple<ConeCase, int>> {};

TEST_P(ConeTest, SwingReachesItsLimitAndNeverPassesIt) {
  const auto [c, substeps] = GetParam();
  PhysicsScene s;
  UseSubsteps(s, substeps);
  s.World().SetGravity({0, 0, 0});  // the push alone carries the limb to its limit
  Limb l = MakeLimb(s, c.swing1, c.swing2);
  s.Frames(1);
  l.body->SetVelocity(c.push);
  l.body->SetAngularVelocity(glm::cross(glm::vec3(0, -0.5f, 0), c.push) / 0.25f);
  // A limit acts from the step in which it is passed: the give is at most the swing of one
  // simulated step at the push's rate, plus the solver's slop.
  const float rate = glm::length(c.push) / 0.5f;  // rad/s about the anchor
  const float give = 2.0f + glm::degrees(rate * s.Dt() / static_cast<float>(substeps));
  float largest = 0;
  for (int i = 0; i < 90; ++i) {
    s.Frames(1);
    largest = std::max(largest, SwingOf(l));
    EXPECT_LT(SwingOf(l), c.expected + give) << "frame " << i;
  }
  EXPECT_GT(largest, c.expected - 3.0f);
  // No bounce: what comes back after the hit is the solver pushing the overshoot back out.
  EXPECT_LT(glm::length(l.body->AngularVelocity()), 0.25f * rate);
}

INSTANTIATE_TEST_SUITE_P(
    Cones, ConeTest,
    ::testing::Combine(::testing::Values(
                           // swing1 is about swingAxis (z): the limb tips towards x.
                           ConeCase{89, 20, {4, 0, 0}, 89}, ConeCase{120, 20, {4, 0, 0}, 120},
                           ConeCase{170, 20, {4, 0, 0}, 170}, ConeCase{30, 45, {4, 0, 0}, 30},
                           // swing2 is about the third axis (x): the limb tips towards z.
                           ConeCase{20, 120, {0, 0, 4}, 120}, ConeCase{20, 45, {0, 0, 4}, 45}),
                       ::testing::Values(1, 8)),
    [](const auto& info) {
      const ConeCase& c = std::get<0>(info.param);
      return "s" + std::to_string(static_cast<int>(c.swing1)) + "_" + std::to_string(static_cast<int>(c.swing2)) +
             (c.push.x != 0 ? "_x" : "_z") + "_x" + std::to_string(std::get<1>(info.param));
    });

// Twist is the limb's own turn about its axis, within [lowTwistLimit, highTwistLimit].
// Hitting a hinge limit at speed v, the hinge comes back at bounciness times v (a restitution
// coefficient), give or take the solver's push out of the overshoot.
TEST(HingeJointLimitTest, BouncinessSetsTheReboundSpeed) {
  for (const float bounciness : {0.0f, 0.5f, 0.8f}) {
    PhysicsScene s;
    Wheel w = MakeWheel(s);
    w.hinge->useLimits = true;
    w.hinge->limits = {-30, 30, bounciness};
    s.Frames(1);
    w.body->SetAngularVelocity({0, 0, 6});
    const float impact = glm::degrees(6.0f);
    float largest = 0;
    for (int i = 0; i < 12; ++i) {
      s.Frames(1);
      largest = std::max(largest, w.hinge->Angle());
    }
    EXPECT_LT(largest, 30 + impact * s.Dt() + 1) << bounciness;  // one step of give at most
    EXPECT_NEAR(-w.hinge->Velocity(), bounciness * impact, 0.06f * impact) << bounciness;
  }
}

TEST(CharacterJointTest, TwistStopsAtTheLowAndHighLimits) {
  struct Case {
    float spin;  // rad/s about +y, the twist axis
    float expected;
  };
  for (const Case c : {Case{6, 50}, Case{-6, -15}}) {
    PhysicsScene s;
    s.World().SetGravity({0, 0, 0});
    Limb l = MakeLimb(s, 20, 20);
    l.joint->lowTwistLimit = -15;
    l.joint->highTwistLimit = 50;
    s.Frames(1);
    l.body->SetAngularVelocity({0, c.spin, 0});
    float extreme = 0;
    for (int i = 0; i < 60; ++i) {
      s.Frames(1);
      const glm::quat q = l.body->GetTransform().Rotation();
      const float twist = glm::degrees(2 * std::atan2(q.y, q.w));
      extreme = c.spin > 0 ? std::max(extreme, twist) : std::min(extreme, twist);
    }
    EXPECT_NEAR(extreme, c.expected, 3.0f) << "spin " << c.spin;
  }
}

// A soft limit is a spring once passed: entering at angular speed w0, a body of inertia I
// (about the anchor) goes beyond it by w0 sqrt(I / k) (energy: I w0^2 / 2 = k x^2 / 2) and is
// sent back out.
TEST_P(SubstepTest, SoftLimitsGiveAsTheirSpringAllows) {
  struct Case {
    bool twist;      // the twist limit, or else the swing limit
    float limit;     // degrees
    float spring;    // N m / rad
    float inertia;   // kg m^2 about the turning axis through the anchor
    glm::vec3 spin;  // rad/s given to the limb
  };
  // The limb: 1 kg, 0.1 x 1 x 0.1 m, anchored at its top end. About its long axis
  // I = m (0.1^2 + 0.1^2) / 12; about a cross axis through the top I = m (1 + 0.01) / 12 + m 0.5^2.
  const Case cases[] = {{false, 30, 8, 1.01f / 12 + 0.25f, {0, 0, 2}}, {true, 20, 0.005f, 0.02f / 12, {0, 1, 0}}};
  for (const Case& c : cases) {
    PhysicsScene s;
    UseSubsteps(s, GetParam());
    s.World().SetGravity({0, 0, 0});
    Limb l = MakeLimb(s, c.twist ? 60 : c.limit, c.twist ? 60 : c.limit);
    l.joint->lowTwistLimit = c.twist ? -c.limit : -60;
    l.joint->highTwistLimit = c.twist ? c.limit : 60;
    (c.twist ? l.joint->twistLimitSpring : l.joint->swingLimitSpring) = {c.spring, 0};
    s.Frames(1);
    l.body->SetAngularVelocity(c.spin);
    if (!c.twist) l.body->SetVelocity(glm::cross(c.spin, glm::vec3(0, -0.5f, 0)));
    const float w0 = glm::length(c.spin);
    float largest = 0;
    float turnedAt = -1;  // when it started back
    float previous = 0;
    for (int i = 1; i <= 120; ++i) {
      s.Frames(1);
      const glm::quat q = l.body->GetTransform().Rotation();
      const float angle = c.twist ? glm::degrees(2 * std::atan2(q.y, q.w)) : SwingOf(l);
      if (angle < previous && turnedAt < 0) turnedAt = static_cast<float>(i) * s.Dt();
      previous = angle;
      largest = std::max(largest, angle);
    }
    const float expected = c.limit + glm::degrees(w0 * std::sqrt(c.inertia / c.spring));
    EXPECT_NEAR(largest, expected, 0.06f * (expected - c.limit)) << (c.twist ? "twist" : "swing");
    EXPECT_GT(turnedAt, 0.0f) << (c.twist ? "twist" : "swing");  // sent back
  }
}

// Motors, springs, soft and hard limits and breaks, stepped in pieces: two runs give the same
// bytes.
std::vector<float> RunJointScene() {
  PhysicsScene s;
  UseSubsteps(s, 8);
  s.Ground();
  Wheel w = MakeWheel(s);
  w.hinge->useMotor = true;
  w.hinge->motor = {200, 0.3f, false};
  w.hinge->useSpring = true;
  w.hinge->spring = {1, 0.05f, 45};
  Limb l = MakeLimb(s, 120, 40);
  l.body->GetTransform().SetPosition({2, 2.5f, 0});
  l.joint->swingLimitSpring = {20, 0.5f};
  Beam beam = MakeBeam(s);
  beam.body->useGravity = true;
  beam.joint->breakTorque = 30;
  s.Frames(2);
  l.body->SetVelocity({3, 0, 1});
  beam.body->AddForceAtPosition({0, -20, 0}, {2, 5, 0}, ForceMode::Impulse);
  s.Frames(120);
  std::vector<float> out;
  for (RigidBody* b : s.scene->FindObjectsOfType<RigidBody>()) {
    const glm::vec3 p = b->Position();
    const glm::quat q = b->Rotation();
    out.insert(out.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
  }
  return out;
}

TEST(JointDeterminismTest, TwoSubsteppedRunsGiveIdenticalPoses) {
  const std::vector<float> first = RunJointScene();
  const std::vector<float> second = RunJointScene();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(CharacterJointTest, LimitsOutsideTheirRangeAreClampedWithALogLine) {
  LogCapture log;
  PhysicsScene s;
  Limb l = MakeLimb(s, 200, -5);
  l.body->Owner().name = "forearm";
  s.Frames(3);
  EXPECT_EQ(log.Count("forearm: swing1Limit 200"), 1u);
  EXPECT_EQ(log.Count("forearm: swing2Limit -5"), 1u);
  const JointLayout layout = l.joint->Layout();
  EXPECT_NEAR(glm::degrees(layout.angularUpper.y), 179.0f, 1e-3);
  EXPECT_EQ(layout.angularUpper.z, 0.0f);
}

}  // namespace
}  // namespace airlift
