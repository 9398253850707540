#include <cmath>

#include <gtest/gtest.h>

#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using test::PhysicsScene;

using airlift::testing::kG;

// Semi-implicit Euler, as the world integrates: v_{n+1} = v_n - g dt, y_{n+1} = y_n + v_{n+1} dt,
// so after N steps the drop is g dt^2 N (N + 1) / 2 (the discrete sum), and g t^2 / 2 in the
// limit dt -> 0 (Newton). At 60 steps the two differ by 1/N = 1.7 %.
TEST(RigidBodyMotion, FreeFallMatchesDiscreteSumAndNewton) {
  PhysicsScene s;
  RigidBody& body = s.DynamicSphere("ball", {0, 100, 0});
  s.Frames(60);
  const double dt = s.Dt();
  const double n = 60;
  const double drop = 100.0 - body.GetTransform().Position().y;
  const double discrete = kG * dt * dt * n * (n + 1) / 2;
  const double newton = kG * (n * dt) * (n * dt) / 2;
  EXPECT_NEAR(drop, discrete, 0.001 * discrete);
  EXPECT_NEAR(drop, newton, 0.02 * newton);
  EXPECT_NEAR(body.Velocity().y, -kG * n * dt, 1e-3 * kG);
}

// Linear drag as the reference engine applies it: v <- (v + g dt) max(0, 1 - drag dt) per step.
TEST(RigidBodyMotion, LinearDragFollowsTheStepFormula) {
  struct Case {
    float drag;
    bool gravity;
  };
  for (const Case c : {Case{0.5f, false}, Case{2.0f, true}, Case{90.0f, false}}) {
    PhysicsScene s;
    RigidBody& body = s.DynamicSphere("ball", {0, 50, 0});
    body.drag = c.drag;
    body.useGravity = c.gravity;
    body.SetVelocity({10, 0, 0});
    s.Frames(30);
    double vx = 10, vy = 0;
    const double dt = s.Dt();
    for (int i = 0; i < 30; ++i) {
      const double k = std::max(0.0, 1.0 - c.drag * dt);
      vy = (vy - (c.gravity ? kG : 0.0) * dt) * k;
      vx *= k;
    }
    EXPECT_NEAR(body.Velocity().x, vx, 1e-4 + 1e-4 * std::abs(vx)) << "drag " << c.drag;
    EXPECT_NEAR(body.Velocity().y, vy, 1e-4 + 1e-4 * std::abs(vy)) << "drag " << c.drag;
  }
}

// One step after AddForce(F, mode) on a 2 kg body: Force dv = F/m dt, Acceleration dv = F dt,
// Impulse dv = F/m, VelocityChange dv = F (Newton's second law and the impulse theorem).
TEST(RigidBodyMotion, EveryForceModeChangesVelocityAsDefined) {
  const float dt = 1.0f / 60.0f;
  struct Case {
    ForceMode mode;
    float expected;  // dv along x per unit of F
  };
  for (const Case c : {Case{ForceMode::Force, dt / 2}, Case{ForceMode::Acceleration, dt}, Case{ForceMode::Impulse, 0.5f},
                       Case{ForceMode::VelocityChange, 1.0f}}) {
    PhysicsScene s;
    RigidBody& body = s.DynamicSphere("ball", {0, 0, 0});
    body.mass = 2;
    body.useGravity = false;
    body.AddForce({4, 0, 0}, c.mode);
    s.Frames(1);
    EXPECT_NEAR(body.Velocity().x, 4 * c.expected, 1e-5) << static_cast<int>(c.mode);
    // Continuous modes act for one fixed step only.
    s.Frames(1);
    EXPECT_NEAR(body.Velocity().x, 4 * c.expected, 1e-5) << static_cast<int>(c.mode);
  }
}

// ApplyImpulse (the rope solvers' reaction) before the first step, the mass set after the
// body was enabled: dv = J/m with that mass, as ForceMode::Impulse gives, not with the
// mass of the body the world has not rebuilt yet.
TEST(RigidBodyMotion, AnImpulseBeforeTheFirstStepUsesTheMassSet) {
  PhysicsScene s;
  RigidBody& body = s.DynamicSphere("ball", {0, 0, 0});
  body.mass = 20;
  body.useGravity = false;
  body.ApplyImpulse({4, 0, 0}, {0, 0, 0});
  EXPECT_NEAR(body.Velocity().x, 0.2f, 1e-6);
  s.Frames(1);
  EXPECT_NEAR(body.Velocity().x, 0.2f, 1e-6);
  body.ApplyImpulse({4, 0, 0}, {0, 0, 0});
  EXPECT_NEAR(body.Velocity().x, 0.4f, 1e-6);
}

// A solid sphere has I = 2/5 m r^2; torque T gives dw = T/I dt, an angular impulse L gives L/I.
TEST(RigidBodyMotion, TorqueModesUseTheSphereInertia) {
  const float dt = 1.0f / 60.0f;
  const float inertia = 0.4f * 2.0f * 0.5f * 0.5f;
  struct Case {
    ForceMode mode;
    float expected;
  };
  for (const Case c : {Case{ForceMode::Force, dt / inertia}, Case{ForceMode::Acceleration, dt},
                       Case{ForceMode::Impulse, 1 / inertia}, Case{ForceMode::VelocityChange, 1.0f}}) {
    PhysicsScene s;
    RigidBody& body = s.DynamicSphere("ball", {0, 0, 0}, 0.5f);
    body.mass = 2;
    body.useGravity = false;
    body.angularDrag = 0;
    s.Frames(1);  // the body's inertia comes from its colliders, known after a step
    body.AddTorque({0, 0, 1}, c.mode);
    s.Frames(1);
    EXPECT_NEAR(body.AngularVelocity().z, c.expected, 1e-4 * c.expected) << static_cast<int>(c.mode);
  }
}

TEST(RigidBodyMotion, ForceAtPositionAlsoTurnsTheBody) {
  PhysicsScene s;
  RigidBody& body = s.DynamicSphere("ball", {0, 0, 0}, 0.5f);
  body.useGravity = false;
  body.angularDrag = 0;
  s.Frames(1);
  // An impulse of 1 N s along x at 0.5 m above the centre: dv = 1/m, dw = (r x J) / I.
  body.AddForceAtPosition({1, 0, 0}, {0, 0.5f, 0}, ForceMode::Impulse);
  EXPECT_NEAR(body.Velocity().x, 1.0f, 1e-5);
  EXPECT_NEAR(body.AngularVelocity().z, -0.5f / (0.4f * 0.25f), 1e-3);
}

TEST(RigidBodyContact, BodyAtRestOnABoxStaysAtRest) {
  PhysicsScene s;
  s.Ground();
  RigidBody& box = s.DynamicBox("box", {0, 0.5f, 0});
  s.Frames(300);
  const glm::vec3 p = box.GetTransform().Position();
  EXPECT_NEAR(p.x, 0, 1e-3);
  EXPECT_NEAR(p.y, 0.5f, 0.01f);  // resting within the contact slop
  EXPECT_NEAR(p.z, 0, 1e-3);
  EXPECT_LT(glm::length(box.Velocity()), 1e-3f);
  EXPECT_LT(glm::length(glm::eulerAngles(box.GetTransform().Rotation())), 1e-3f);
}

TEST(RigidBodyContact, KinematicBodyGlidingEachStepPushesADynamicOne) {
  PhysicsScene s;
  SceneObject& pusher = s.Object("pusher", {0, 0, 0});
  pusher.AddComponent<BoxCollider>();
  RigidBody& kinematic = pusher.AddComponent<RigidBody>();
  kinematic.isKinematic = true;
  RigidBody& ball = s.DynamicSphere("ball", {1.5f, 0, 0});
  ball.useGravity = false;
  const float speed = 3.0f;  // m/s
  for (int i = 1; i <= 60; ++i) {
    kinematic.MovePosition({speed * s.Dt() * i, 0, 0});
    s.Frames(1);
  }
  // The pusher has gone 3 m; the ball must be ahead of it, not passed through.
  const float pusherX = pusher.GetTransform().Position().x;
  EXPECT_NEAR(pusherX, 3.0f, 1e-4);
  EXPECT_GT(ball.GetTransform().Position().x, pusherX + 0.9f);
  EXPECT_GE(ball.Velocity().x, speed * 0.9f);
  EXPECT_NEAR(kinematic.GetTransform().Position().y, 0.0f, 1e-6);
}

TEST(RigidBodyContact, MovingTheTransformTeleportsTheBody) {
  PhysicsScene s;
  RigidBody& ball = s.DynamicSphere("ball", {0, 10, 0});
  ball.useGravity = false;
  ball.SetVelocity({1, 0, 0});
  s.Frames(2);
  ball.GetTransform().SetPosition({5, 3, 0});
  s.Frames(1);
  EXPECT_NEAR(ball.GetTransform().Position().x, 5 + s.Dt(), 1e-5);
  EXPECT_NEAR(ball.GetTransform().Position().y, 3, 1e-5);
  EXPECT_NEAR(ball.Velocity().x, 1, 1e-5);  // the velocity is kept
}

TEST(RigidBodyContact, ChangingIsKinematicAtRunTimeFreezesAndReleases) {
  PhysicsScene s;
  RigidBody& ball = s.DynamicSphere("ball", {0, 10, 0});
  ball.isKinematic = true;
  s.Frames(30);
  EXPECT_FLOAT_EQ(ball.GetTransform().Position().y, 10);
  ball.isKinematic = false;
  s.Frames(30);
  EXPECT_LT(ball.GetTransform().Position().y, 9);
}

TEST(RigidBodyContact, CollidersOnChildrenMakeOneCompoundBody) {
  PhysicsScene s;
  s.Ground();
  SceneObject& root = s.Object("dumbbell", {0, 2, 0});
  RigidBody& body = root.AddComponent<RigidBody>();
  for (float x : {-1.0f, 1.0f}) {
    SceneObject& end = root.CreateChild("end");
    end.GetTransform().SetLocalPosition({x, 0, 0});
    end.AddComponent<SphereCollider>().radius = 0.25f;
  }
  s.Frames(180);
  // Both spheres rest on the ground: the root sits one radius up, level.
  EXPECT_NEAR(body.GetTransform().Position().y, 0.25f, 0.01f);
  EXPECT_NEAR(body.GetTransform().Position().x, 0.0f, 0.01f);
  EXPECT_NEAR(root.Children()[0]->GetTransform().Position().y, 0.25f, 0.01f);
  // Two equal spheres: the centre of mass is midway.
  EXPECT_NEAR(glm::length(body.WorldCenterOfMass() - body.GetTransform().Position()), 0.0f, 1e-4);
}

}  // namespace
}  // namespace airlift
