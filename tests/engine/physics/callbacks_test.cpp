#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/collision.h"
#include "tests/engine/physics/physics_scene.h"

namespace airlift {
namespace {

using test::PhysicsScene;
using test::Substepper;

// Counts every contact callback it receives, with the other side's name.
class Recorder final : public Behaviour {
 public:
  int enter = 0, stay = 0, exit = 0;
  int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
  std::vector<std::string> others;
  void OnCollisionEnter(const Collision& c) override {
    ++enter;
    others.push_back(c.sceneObject->name);
  }
  void OnCollisionStay(const Collision&) override { ++stay; }
  void OnCollisionExit(const Collision&) override { ++exit; }
  void OnTriggerEnter(Collider& other) override {
    ++triggerEnter;
    others.push_back(other.Owner().name);
  }
  void OnTriggerStay(Collider&) override { ++triggerStay; }
  void OnTriggerExit(Collider&) override { ++triggerExit; }
};

struct DropResult {
  Recorder* ball;
  Recorder* ground;
  int touchingSteps;
};

// Drops a ball onto the ground, lets it rest, lifts it away, and counts.
void DropAndLift(PhysicsScene& s, DropResult& r) {
  BoxCollider& ground = s.Ground();
  r.ground = &ground.Owner().AddComponent<Recorder>();
  RigidBody& ball = s.DynamicSphere("ball", {0, 1.0f, 0});
  r.ball = &ball.Owner().AddComponent<Recorder>();
  r.touchingSteps = 0;
  for (int i = 0; i < 90; ++i) {
    s.Frames(1);
    if (r.ball->enter > 0) ++r.touchingSteps;
  }
  ball.GetTransform().SetPosition({0, 5, 0});
  s.Frames(3);
}

TEST(CollisionCallbacks, EnterStayExitOncePerChangeOnBothObjects) {
  for (bool manual : {false, true}) {
    PhysicsScene s;
    if (manual) {
      s.World().autoSimulation = false;
      s.Object("stepper", {0, 0, 0}).AddComponent<Substepper>().substeps = 4;
    }
    DropResult r;
    DropAndLift(s, r);
    for (Recorder* rec : {r.ball, r.ground}) {
      EXPECT_EQ(rec->enter, 1) << "manual " << manual;
      EXPECT_EQ(rec->exit, 1) << "manual " << manual;
      // Stay on every fixed step after the first while touching.
      EXPECT_EQ(rec->stay, r.touchingSteps - 1) << "manual " << manual;
    }
    EXPECT_EQ(r.ball->others, std::vector<std::string>{"ground"});
    EXPECT_EQ(r.ground->others, std::vector<std::string>{"ball"});
  }
}

TEST(CollisionCallbacks, CollisionDetailsDescribeTheOtherSide) {
  PhysicsScene s;
  s.Ground();
  RigidBody& ball = s.DynamicSphere("ball", {0, 0.6f, 0});
  struct Probe final : Behaviour {
    Collision seen;
    void OnCollisionEnter(const Collision& c) override { seen = c; }
  };
  auto& probe = ball.Owner().AddComponent<Probe>();
  s.Frames(10);
  ASSERT_NE(probe.seen.collider, nullptr);
  EXPECT_EQ(probe.seen.rigidbody, nullptr);  // the ground is static
  EXPECT_EQ(probe.seen.thisCollider, ball.Owner().GetComponent<Collider>());
  ASSERT_GE(probe.seen.contactCount, 1);
  EXPECT_NEAR(probe.seen.contacts[0].normal.y, 1.0f, 1e-3);  // from the ground towards the ball
  EXPECT_NEAR(probe.seen.contacts[0].point.y, 0.0f, 0.02f);
  EXPECT_GT(probe.seen.relativeVelocity.y, 0.0f) << probe.seen.relativeVelocity.y;  // the ground "rises" towards the falling ball
}

// Stepped in substeps, a box at rest reports once per fixed step: the four corners of the
// last substep's manifold, and the impulse of every substep, which holds its weight for the
// whole fixed step. Watched on every fixed step while it settles and rests.
TEST(CollisionCallbacks, SubstepsMergeIntoOneReportPerFixedStep) {
  PhysicsScene s;
  s.World().autoSimulation = false;
  s.Object("stepper", {0, 0, 0}).AddComponent<Substepper>();
  s.Ground();
  RigidBody& box = s.DynamicBox("box", {0, 0.52f, 0});
  box.mass = 2.0f;
  struct Probe final : Behaviour {
    std::vector<Collision> stays;
    std::vector<float> heights;
    void OnCollisionStay(const Collision& c) override {
      stays.push_back(c);
      heights.push_back(GetTransform().Position().y);
    }
  };
  auto& probe = box.Owner().AddComponent<Probe>();
  s.Frames(120);
  ASSERT_GT(probe.stays.size(), 60u);
  const float weight = 2.0f * 9.81f * s.Dt();  // N s over one fixed step
  for (size_t i = probe.stays.size() - 60; i < probe.stays.size(); ++i) {
    const Collision& c = probe.stays[i];
    EXPECT_EQ(c.contactCount, 4) << "fixed step " << i;
    for (int k = 0; k < c.contactCount; ++k) EXPECT_NEAR(c.contacts[static_cast<size_t>(k)].normal.y, 1.0f, 1e-3f);
    // From the ground's side onto the box, the sum of the four substeps.
    EXPECT_NEAR(c.impulse.y, weight, 0.05f * weight) << "fixed step " << i;
    // Resting, neither sinking nor bouncing.
    EXPECT_NEAR(probe.heights[i], 0.5f, 0.01f) << "fixed step " << i;
  }
  EXPECT_NEAR(box.Velocity().y, 0.0f, 0.01f);
}

// More pairs touching at once than the tracker has room for at the start: every pair still
// gets one enter, then one stay per fixed step carrying its own substeps' impulses.
TEST(CollisionCallbacks, ACrowdOfRestingBodiesEachReportsItsOwnPair) {
  PhysicsScene s;
  s.World().autoSimulation = false;
  s.Object("stepper", {0, 0, 0}).AddComponent<Substepper>();
  s.Ground({0, -0.5f, 0}, {40, 1, 40});
  struct Probe final : Behaviour {
    int enter = 0, exit = 0;
    std::vector<float> impulses;
    void OnCollisionEnter(const Collision&) override { ++enter; }
    void OnCollisionStay(const Collision& c) override { impulses.push_back(c.impulse.y); }
    void OnCollisionExit(const Collision&) override { ++exit; }
  };
  std::vector<Probe*> probes;
  for (int x = 0; x < 16; ++x) {
    for (int z = 0; z < 16; ++z) {
      RigidBody& ball = s.DynamicSphere("ball", {-18.0f + 2.4f * x, 0.5f, -18.0f + 2.4f * z});
      probes.push_back(&ball.Owner().AddComponent<Probe>());
    }
  }
  s.Frames(60);
  const float weight = 9.81f * s.Dt();  // 1 kg over one fixed step, N s
  for (size_t i = 0; i < probes.size(); ++i) {
    const Probe& p = *probes[i];
    EXPECT_EQ(p.enter, 1) << "ball " << i;
    EXPECT_EQ(p.exit, 0) << "ball " << i;
    ASSERT_GT(p.impulses.size(), 30u) << "ball " << i;
    for (size_t k = p.impulses.size() - 30; k < p.impulses.size(); ++k) {
      EXPECT_NEAR(p.impulses[k], weight, 0.05f * weight) << "ball " << i << " fixed step " << k;
    }
  }
}

TEST(CollisionCallbacks, ColliderOnAChildReportsToItsObjectAndTheBodys) {
  PhysicsScene s;
  s.Ground();
  SceneObject& root = s.Object("body", {0, 1, 0});
  root.AddComponent<RigidBody>();
  auto& rootRecorder = root.AddComponent<Recorder>();
  SceneObject& child = root.CreateChild("shell");
  child.AddComponent<SphereCollider>();
  auto& childRecorder = child.AddComponent<Recorder>();
  s.Frames(60);
  EXPECT_EQ(rootRecorder.enter, 1);
  EXPECT_EQ(childRecorder.enter, 1);
}

TEST(TriggerCallbacks, TriggersReportEntriesAndExitsOfOtherColliders) {
  for (bool manual : {false, true}) {
    PhysicsScene s;
    if (manual) {
      s.World().autoSimulation = false;
      s.Object("stepper", {0, 0, 0}).AddComponent<Substepper>().substeps = 4;
    }
    auto& zone = s.Object("zone", {0, 0, 0}).AddComponent<BoxCollider>();
    zone.size = {4, 1, 4};
    zone.isTrigger = true;
    auto& zoneRecorder = zone.Owner().AddComponent<Recorder>();
    RigidBody& ball = s.DynamicSphere("ball", {0, 2, 0}, 0.25f);
    auto& ballRecorder = ball.Owner().AddComponent<Recorder>();
    s.Frames(90);  // falls through: 2 m in about 0.64 s, and on
    for (Recorder* r : {&zoneRecorder, &ballRecorder}) {
      EXPECT_EQ(r->triggerEnter, 1) << "manual " << manual;
      EXPECT_EQ(r->triggerExit, 1) << "manual " << manual;
      EXPECT_GT(r->triggerStay, 0) << "manual " << manual;
      EXPECT_EQ(r->enter, 0) << "manual " << manual;  // no solid contact
    }
    EXPECT_EQ(zoneRecorder.others, std::vector<std::string>{"ball"});
    EXPECT_LT(ball.GetTransform().Position().y, -1.0f);  // passed through
  }
}

TEST(TriggerCallbacks, KinematicBodyEnteringAStaticTriggerIsReported) {
  PhysicsScene s;
  auto& zone = s.Object("hook", {3, 0, 0}).AddComponent<SphereCollider>();
  zone.isTrigger = true;
  auto& zoneRecorder = zone.Owner().AddComponent<Recorder>();
  RigidBody& handle = s.DynamicSphere("handle", {0, 0, 0}, 0.2f);
  handle.isKinematic = true;
  for (int i = 1; i <= 60; ++i) {
    handle.GetTransform().SetPosition({0.1f * i, 0, 0});
    s.Frames(1);
  }
  EXPECT_EQ(zoneRecorder.triggerEnter, 1);
  EXPECT_EQ(zoneRecorder.triggerExit, 1);
}

TEST(CollisionCallbacks, DisabledColliderLeavesWithoutExit) {
  PhysicsScene s;
  BoxCollider& ground = s.Ground();
  auto& groundRecorder = ground.Owner().AddComponent<Recorder>();
  RigidBody& ball = s.DynamicSphere("ball", {0, 0.5f, 0});
  s.Frames(10);
  EXPECT_EQ(groundRecorder.enter, 1);
  ball.Owner().SetActive(false);
  s.Frames(10);
  EXPECT_EQ(groundRecorder.exit, 0);
  const int stays = groundRecorder.stay;
  s.Frames(5);
  EXPECT_EQ(groundRecorder.stay, stays);
}

}  // namespace
}  // namespace airlift
