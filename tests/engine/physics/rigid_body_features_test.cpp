#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collision.h"
#include "engine/physics/configurable_joint.h"
#include "tests/engine/physics/physics_scene.h"

namespace airlift {
namespace {

using test::PhysicsScene;

class ContactCounter final : public Behaviour {
 public:
  int contacts = 0;
  void OnCollisionEnter(const Collision&) override { ++contacts; }
};

// A kinematic paddle at x = -3 and a row of five resting spheres across its way at x = 0.
struct Row {
  RigidBody* paddle = nullptr;
  std::vector<RigidBody*> balls;
  std::vector<ContactCounter*> counters;
};
Row MakeRow(PhysicsScene& s) {
  Row r;
  SceneObject& paddle = s.Object("paddle", {-3, 1, 0});
  paddle.AddComponent<BoxCollider>().size = {0.2f, 1, 6};
  r.paddle = &paddle.AddComponent<RigidBody>();
  r.paddle->isKinematic = true;
  for (int i = 0; i < 5; ++i) {
    RigidBody& ball = s.DynamicSphere("ball" + std::to_string(i), {0, 1, -2.0f + i}, 0.4f);
    ball.useGravity = false;
    r.balls.push_back(&ball);
    r.counters.push_back(&ball.Owner().AddComponent<ContactCounter>());
  }
  s.Frames(2);
  return r;
}

// Writing the Transform puts the paddle on the far side at once: nothing on the way is touched.
TEST(KinematicMoveTest, WritingTheTransformTeleportsPastTheRow) {
  PhysicsScene s;
  Row r = MakeRow(s);
  r.paddle->GetTransform().SetPosition({3, 1, 0});
  s.Frames(30);
  EXPECT_NEAR(r.paddle->Position().x, 3, 1e-5);
  for (size_t i = 0; i < r.balls.size(); ++i) {
    EXPECT_EQ(r.counters[i]->contacts, 0) << i;
    EXPECT_LT(glm::length(r.balls[i]->GetTransform().Position() - glm::vec3(0, 1, -2.0f + i)), 1e-4f) << i;
    EXPECT_LT(glm::length(r.balls[i]->Velocity()), 1e-4f) << i;
  }
  EXPECT_LT(glm::length(r.paddle->Velocity()), 1e-5f);  // a teleport carries no speed
}

// MovePosition glides over the next fixed step: at 0.25 m a step the paddle sweeps the row
// along with it, each ball leaving at about the paddle's speed.
TEST(KinematicMoveTest, MovePositionGlidesAndPushesTheRow) {
  PhysicsScene s;
  Row r = MakeRow(s);
  const float step = 0.1f;  // m per fixed step, 6 m/s
  std::vector<float> paddleX;
  for (int i = 1; i <= 50; ++i) {
    r.paddle->MovePosition({-3 + step * i, 1, 0});
    EXPECT_NEAR(r.paddle->GetTransform().Position().x, -3 + step * i, 1e-5);  // the destination at once
    s.Frames(1);
    paddleX.push_back(r.paddle->Position().x);
  }
  // The paddle arrives each step where it was sent, no sooner or later.
  for (size_t i = 0; i < paddleX.size(); ++i) EXPECT_NEAR(paddleX[i], -3 + step * (i + 1), 1e-4) << i;
  for (size_t i = 0; i < r.balls.size(); ++i) {
    EXPECT_GE(r.counters[i]->contacts, 1) << i;
    EXPECT_GT(r.balls[i]->GetTransform().Position().x, paddleX.back() + 0.4f) << i;  // ahead, not passed
    EXPECT_GT(r.balls[i]->Velocity().x, 0.9f * step / s.Dt()) << i;
  }
}

TEST(KinematicMoveTest, MoveRotationTurnsOverTheStepAndATeleportCancelsAGlide) {
  PhysicsScene s;
  SceneObject& o = s.Object("door", {0, 1, 0});
  o.AddComponent<BoxCollider>();
  RigidBody& door = o.AddComponent<RigidBody>();
  door.isKinematic = true;
  s.Frames(1);
  const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  door.MoveRotation(turned);
  s.Frames(1);
  EXPECT_NEAR(glm::angle(door.Rotation() * glm::inverse(turned)), 0.0f, 1e-4f);
  EXPECT_NEAR(door.AngularVelocity().y, 0.5f / s.Dt(), 0.01f * 0.5f / s.Dt());
  // A glide started and then overridden by a write: the write wins, at once.
  door.MovePosition({5, 1, 0});
  door.GetTransform().SetPosition({-2, 1, 0});
  s.Frames(1);
  EXPECT_NEAR(door.Position().x, -2, 1e-5);
  s.Frames(2);
  EXPECT_NEAR(door.Position().x, -2, 1e-5);
}

// What hangs on a gliding body's joint keeps up with it: the step is solved with the body where
// it starts and at the step's speed, not already at its end with what hangs a step behind.
TEST(KinematicMoveTest, AJointOnAGlidingBodyKeepsUpOnTheWay) {
  PhysicsScene s;
  SceneObject& o = s.Object("carrier", {0, 6, 0});
  o.AddComponent<BoxCollider>();
  RigidBody& carrier = o.AddComponent<RigidBody>();
  carrier.isKinematic = true;
  RigidBody& ball = s.DynamicSphere("ball", {0, 4, 0});
  ball.useGravity = false;
  auto& joint = ball.Owner().AddComponent<ConfigurableJoint>();
  joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
  joint.connectedBody = &carrier;
  s.Frames(1);
  const float step = 0.2f;  // m per fixed step
  float worst = 0.0f;
  for (int i = 1; i <= 60; ++i) {
    carrier.MovePosition({step * i, 6, 0});
    s.Frames(1);
    worst = std::max(worst, glm::distance(ball.Position(), carrier.Position() - glm::vec3(0, 2, 0)));
    EXPECT_NEAR(ball.Velocity().x, step / s.Dt(), 0.05f * step / s.Dt()) << i;
  }
  EXPECT_LT(worst, 0.05f * step);
}

// A dynamic body moved with MovePosition is teleported, as a Transform write is.
TEST(KinematicMoveTest, MovePositionOnADynamicBodyTeleports) {
  PhysicsScene s;
  RigidBody& ball = s.DynamicSphere("ball", {0, 5, 0});
  ball.useGravity = false;
  s.Frames(1);
  ball.MovePosition({4, 5, 0});
  s.Frames(1);
  EXPECT_NEAR(ball.Position().x, 4, 1e-5);
  EXPECT_LT(glm::length(ball.Velocity()), 1e-5f);
}

// Frozen axes hold under impulses, gravity and contacts; the others move as before.
TEST(RigidBodyLockTest, FrozenAxesHoldUnderImpulses) {
  using RC = RigidBodyConstraints;
  const RC position[3] = {RC::FreezePositionX, RC::FreezePositionY, RC::FreezePositionZ};
  const RC rotation[3] = {RC::FreezeRotationX, RC::FreezeRotationY, RC::FreezeRotationZ};
  struct Case {
    RC locks;
    glm::vec3 impulse;  // N s at the centre
    glm::vec3 angular;  // N m s
    glm::vec3 moves;    // 1 where the position must change
  };
  const Case cases[] = {
      {RC::FreezePositionY, {1, 5, 0}, {0, 0, 0}, {1, 0, 0}},
      {RC::FreezePositionX | RC::FreezePositionZ, {3, 0, -3}, {0, 0, 0}, {0, 1, 0}},
      {RC::FreezeRotation, {0, 0, 0}, {0.3f, 0.3f, 0.3f}, {0, 1, 0}},
      {RC::FreezeRotationX | RC::FreezeRotationZ, {0, 0, 0}, {0.3f, 0.3f, 0.3f}, {0, 1, 0}},
      {RC::FreezeAll, {4, 4, 4}, {0.3f, 0.3f, 0.3f}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::string label = "locks " + std::to_string(static_cast<unsigned>(c.locks));
    PhysicsScene s;
    s.Ground({0, -0.5f, 0});
    RigidBody& box = s.DynamicBox("box", {0, 3, 0});
    box.angularDrag = 0;
    box.constraints = c.locks;
    s.Frames(1);
    const glm::vec3 start = box.Position();
    box.AddForce(c.impulse, ForceMode::Impulse);
    box.AddTorque(c.angular, ForceMode::Impulse);
    for (int i = 0; i < 60; ++i) {
      s.Frames(1);
      const glm::vec3 p = box.Position();
      const glm::vec3 w = box.AngularVelocity();
      for (int a = 0; a < 3; ++a) {
        if (Has(c.locks, position[a])) {
          ASSERT_NEAR(p[a], start[a], 1e-4) << label << " axis " << a << " step " << i;
        }
        if (Has(c.locks, rotation[a])) {
          ASSERT_NEAR(w[a], 0, 1e-4) << label << " axis " << a << " step " << i;
        }
      }
    }
    const glm::vec3 moved = box.Position() - start;
    for (int a = 0; a < 3; ++a) {
      if (c.moves[a] != 0) {
        EXPECT_GT(std::abs(moved[a]), 0.1f) << label << " axis " << a;
      }
    }
    // The free rotation keeps its spin.
    if (c.locks == (RC::FreezeRotationX | RC::FreezeRotationZ)) {
      EXPECT_GT(std::abs(box.AngularVelocity().y), 0.2f) << label;  // slowed by friction on the ground
    }
  }
}

// A body at rest without gravity falls asleep; switching its gravity on must wake it.
TEST(RigidBodySwitchTest, GravitySwitchedOnWakesASleepingBody) {
  PhysicsScene s;
  RigidBody& box = s.DynamicBox("box", {0, 5, 0});
  box.useGravity = false;
  s.Frames(200);  // past the two seconds that put a still body to sleep
  ASSERT_TRUE(box.IsSleeping());
  box.useGravity = true;
  s.Frames(30);
  EXPECT_LT(box.Position().y, 4.5f);
}

// The falling-ragdoll switch: two kinematic bones joined by a ball joint become dynamic, first
// the lower one (it hangs from the upper), then the upper (both fall). The joint keeps them
// together where they were, with no jump on either switch.
TEST(RigidBodySwitchTest, KinematicBonesMadeDynamicKeepTheirJointWhereTheyAre) {
  PhysicsScene s;
  auto bone = [&](const char* name, const glm::vec3& at) -> RigidBody& {
    RigidBody& b = s.DynamicBox(name, at, {0.2f, 0.8f, 0.2f});
    b.isKinematic = true;
    b.useGravity = false;
    return b;
  };
  RigidBody& upper = bone("upper", {0, 3.4f, 0});
  RigidBody& lower = bone("lower", {0, 2.6f, 0});
  auto& joint = lower.Owner().AddComponent<CharacterJoint>();
  joint.connectedBody = &upper;
  joint.anchor = {0, 0.4f, 0};
  joint.axis = {0, 1, 0};
  s.Frames(10);
  const glm::vec3 lowerStart = lower.Position();
  auto gap = [&] {
    return glm::length(lower.GetTransform().TransformPoint({0, 0.4f, 0}) - upper.GetTransform().TransformPoint({0, -0.4f, 0}));
  };
  lower.isKinematic = false;
  lower.useGravity = true;
  for (int i = 0; i < 60; ++i) {
    s.Frames(1);
    ASSERT_LT(gap(), 0.01f) << "hanging, step " << i;
  }
  EXPECT_LT(glm::length(lower.Position() - lowerStart), 0.02f);  // still hanging where it was
  upper.isKinematic = false;
  upper.useGravity = true;
  float previousY = upper.Position().y;
  for (int i = 0; i < 40; ++i) {
    s.Frames(1);
    ASSERT_LT(gap(), 0.01f) << "falling, step " << i;
    EXPECT_LE(upper.Position().y, previousY + 1e-4f) << "step " << i;  // falls, never kicked up
    previousY = upper.Position().y;
  }
  EXPECT_LT(upper.Position().y, 3.0f);
}

// A body that rolls off the level falls to kFallOutDepth below its lowest static collider and
// stops there, out of the simulation, instead of falling for ever; what is on the level goes on.
TEST(FallOutTest, ABodyOffTheLevelStopsFarBelowItAndComesBackOnlyWhenMoved) {
  PhysicsScene s;
  s.Ground({0, -0.5f, 0}, {20, 1, 20});  // its bottom at y = -1
  RigidBody& off = s.DynamicSphere("off", {15, 5, 0});
  RigidBody& on = s.DynamicSphere("on", {0, 0.5f, 0});
  const float floor = -1.0f - Physics::kFallOutDepth;
  s.Frames(1);
  EXPECT_FLOAT_EQ(s.World().FallOutHeight(), floor);
  // The fall on the way: free fall, no faster than from 5 m to the floor allows.
  const float fastest = std::sqrt(2.0f * 9.81f * (5.0f - floor));
  float topSpeed = 0.0f;
  int stoppedAt = -1;
  for (int frame = 0; frame < 240; ++frame) {
    s.Frames(1);
    const float speed = glm::length(off.Velocity());
    topSpeed = std::max(topSpeed, speed);
    if (stoppedAt < 0 && off.IsSleeping()) stoppedAt = frame;
    if (stoppedAt >= 0) {
      EXPECT_EQ(speed, 0.0f) << "frame " << frame;
    }
  }
  ASSERT_GE(stoppedAt, 0) << "it fell for ever";
  EXPECT_LT(topSpeed, fastest + 0.5f);
  EXPECT_GT(topSpeed, 0.8f * fastest) << "it fell freely until then";
  const glm::vec3 rest = off.GetTransform().Position();
  EXPECT_LT(rest.y, floor);
  EXPECT_GT(rest.y, floor - fastest / 60.0f - 0.01f) << "stopped within a step of the floor";
  // Woken, it stays where it stopped.
  off.WakeUp();
  off.AddForce({0, 100, 0});
  s.Frames(30);
  EXPECT_EQ(off.GetTransform().Position(), rest);
  // The body on the level still answers.
  on.SetVelocity({0, 3, 0});
  s.Frames(5);
  EXPECT_GT(on.GetTransform().Position().y, 0.6f);
  // Put back on the level by code, it falls onto the ground again and rests there.
  off.GetTransform().SetPosition({5, 3, 0});
  s.Frames(180);
  EXPECT_NEAR(off.GetTransform().Position().y, 0.5f, 0.02f);
}

// Without static colliders there is no floor: a body falls as far as it is let.
TEST(FallOutTest, WithoutStaticCollidersNothingFallsOut) {
  PhysicsScene s;
  RigidBody& ball = s.DynamicSphere("ball", {0, 0, 0});
  s.Frames(180);  // 44 m of free fall
  EXPECT_LT(ball.GetTransform().Position().y, -40.0f);
  EXPECT_NEAR(ball.Velocity().y, -9.81f * 3.0f, 0.5f);
  EXPECT_FALSE(ball.IsSleeping());
}

}  // namespace
}  // namespace airlift
