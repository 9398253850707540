// Picking up changes: only what changed is rebuilt, and every kind of change is seen by the
// next step, even between the substeps of one fixed step.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "tests/engine/physics/physics_scene.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using test::PhysicsScene;

using airlift::testing::kG;

// Pushes its body with a constant force on every fixed step.
class Pusher final : public Behaviour {
 public:
  glm::vec3 force{0.0f};
  void FixedUpdate() override { Owner().GetComponent<RigidBody>()->AddForce(force); }
};

TEST(PhysicsSync, AddingABodyLeavesSleepingBodiesAsleep) {
  PhysicsScene s;
  s.Ground();
  std::vector<RigidBody*> resting;
  for (int i = 0; i < 3; ++i) resting.push_back(&s.DynamicBox("box", {2.0f * i, 0.5f, 0}));
  s.Frames(240);
  for (RigidBody* b : resting) ASSERT_TRUE(b->IsSleeping());
  const glm::vec3 before = resting[0]->GetTransform().Position();
  s.DynamicSphere("newcomer", {0, 5, 8});
  s.Frames(1);
  for (RigidBody* b : resting) EXPECT_TRUE(b->IsSleeping());
  EXPECT_EQ(resting[0]->GetTransform().Position(), before);
  // And taking it away again leaves them asleep too.
  s.scene->Destroy(*s.scene->Find("newcomer"));
  s.Frames(1);
  for (RigidBody* b : resting) EXPECT_TRUE(b->IsSleeping());
}

// A collider far down a hierarchy below its body: its place in the body is the whole chain.
TEST(PhysicsSync, ColliderDeepBelowItsBodyKeepsItsWholeChain) {
  PhysicsScene s;
  SceneObject& root = s.Object("root", {0, 0, 0});
  RigidBody& body = root.AddComponent<RigidBody>();
  body.useGravity = false;
  constexpr int kDepth = 100;
  SceneObject* o = &root;
  for (int i = 0; i < kDepth; ++i) {
    o = &o->CreateChild("link");
    o->GetTransform().SetLocalPosition({0, 0.1f, 0});
  }
  o->AddComponent<SphereCollider>().radius = 0.2f;
  s.Frames(1);
  EXPECT_NEAR(body.WorldCenterOfMass().y, 0.1f * kDepth, 1e-3f);
  RaycastHit hit;
  ASSERT_TRUE(s.World().Raycast({-5, 0.1f * kDepth, 0}, {1, 0, 0}, 10, hit));
  EXPECT_NEAR(hit.point.x, -0.2f, 1e-3f);
  EXPECT_EQ(hit.rigidbody, &body);
}

// Existing contact points take a changed surface at once: a box held by a sticky material
// starts sliding on the first step after the material is removed.
TEST(PhysicsSync, RemovingAMaterialReachesRestingContacts) {
  PhysicsScene s;
  auto sticky = std::make_shared<PhysicsMaterial>();
  sticky->friction = 1.0f;
  BoxCollider& floor = s.Ground();
  floor.material = sticky;
  RigidBody& box = s.DynamicBox("box", {0, 0.5f, 0});
  auto* boxCollider = box.Owner().GetComponent<BoxCollider>();
  boxCollider->material = sticky;
  s.Frames(30);
  box.Owner().AddComponent<Pusher>().force = {0.8f * kG * box.mass, 0, 0};
  s.Frames(30);
  EXPECT_LT(std::abs(box.Velocity().x), 0.01f);  // static friction 1 holds 0.8 m g

  floor.material = nullptr;
  boxCollider->material = nullptr;
  // Default friction 0.6: a = (0.8 - 0.6) g from the first step on.
  std::vector<float> speeds;
  for (int i = 0; i < 30; ++i) {
    s.Frames(1);
    speeds.push_back(box.Velocity().x);
  }
  const float expected = (0.8f - PhysicsMaterial::kDefaultFriction) * kG;
  EXPECT_NEAR(speeds[0], expected * s.Dt(), 0.3f * expected * s.Dt());
  EXPECT_NEAR((speeds[29] - speeds[0]) / (29 * s.Dt()), expected, 0.1f * expected);
}

// One rule for layers: a collider of a body is filtered and queried on its body's layer; a
// static collider or a trigger on its own.
TEST(PhysicsSync, ColliderOfABodyIsQueriedAndFilteredOnItsBodysLayer) {
  PhysicsScene s;
  PhysicsSettings settings;
  settings.layerNames[8] = "Bodies";
  settings.layerNames[9] = "Parts";
  settings.layerNames[10] = "Floor";
  settings.SetCollides(8, 10, false);
  s.World().SetSettings(settings);
  BoxCollider& floor = s.Ground();
  floor.Owner().layer = 10;
  SceneObject& root = s.Object("root", {0, 2, 0});
  root.layer = 8;
  RigidBody& body = root.AddComponent<RigidBody>();
  SceneObject& part = root.CreateChild("part");
  part.layer = 9;
  part.AddComponent<SphereCollider>().radius = 0.5f;
  body.useGravity = false;
  s.Frames(1);
  RaycastHit hit;
  EXPECT_FALSE(s.World().Raycast({-5, 2, 0}, {1, 0, 0}, 10, hit, 1u << 9));
  ASSERT_TRUE(s.World().Raycast({-5, 2, 0}, {1, 0, 0}, 10, hit, 1u << 8));
  EXPECT_EQ(hit.rigidbody, &body);
  std::vector<Collider*> found;
  s.World().QueryAabb({-1, 1, -1}, {1, 3, 1}, found, 1u << 9);
  EXPECT_TRUE(found.empty());
  // The pair filter agrees: the body's layer does not meet the floor's, so it falls through.
  body.useGravity = true;
  s.Frames(60);
  EXPECT_LT(body.GetTransform().Position().y, -2.0f);
  // The static floor is queried on its own layer.
  EXPECT_TRUE(s.World().Raycast({0, 5, 0}, {0, -1, 0}, 10, hit, 1u << 10));
}

// The collider named `name` is in the broad phase at `at`. No sync: what the last step left.
bool Finds(PhysicsScene& s, const glm::vec3& at, const std::string& name, bool triggers = true) {
  std::vector<Collider*> found;
  s.World().QueryAabb(at - glm::vec3(0.05f), at + glm::vec3(0.05f), found, Physics::kAllLayers, triggers);
  for (Collider* c : found) {
    if (c->Owner().name == name) return true;
  }
  return false;
}

// Every kind of change made between two substeps of one fixed step reaches the next substep.
TEST(PhysicsSync, ChangesBetweenSubstepsReachTheNextSubstep) {
  struct Case {
    std::string name;
    std::function<void(PhysicsScene&)> change;
    std::function<bool(PhysicsScene&)> seen;
  };
  const std::vector<Case> cases = {
      {"static collider moved",
       [](PhysicsScene& s) { s.scene->Find("stand/wall")->GetTransform().SetPosition({0, 1, 6}); },
       [](PhysicsScene& s) { return Finds(s, {0, 1, 6}, "wall") && !Finds(s, {0, 1, 3}, "wall"); }},
      {"static collider resized",
       [](PhysicsScene& s) { s.scene->Find("stand/wall")->GetComponent<BoxCollider>()->size = {1, 2, 3}; },
       [](PhysicsScene& s) { return Finds(s, {0, 1, 1.7f}, "wall"); }},
      {"parent of a static collider scaled",
       [](PhysicsScene& s) { s.scene->Find("stand")->GetTransform().SetLocalScale({1, 1, 2}); },
       [](PhysicsScene& s) { return Finds(s, {0, 1, 6}, "wall") && !Finds(s, {0, 1, 3}, "wall"); }},
      {"parent of a body moved",
       [](PhysicsScene& s) { s.scene->Find("carrier")->GetTransform().SetPosition({8, 0, 4}); },
       [](PhysicsScene& s) { return Finds(s, {8, 3, 4}, "rider") && !Finds(s, {8, 3, 0}, "rider"); }},
      {"body moved under another parent, keeping its local pose",
       [](PhysicsScene& s) { s.scene->Find("carrier/rider")->SetParent(s.scene->Find("stand"), false); },
       [](PhysicsScene& s) { return Finds(s, {0, 3, 0}, "rider") && !Finds(s, {8, 3, 0}, "rider"); }},
      {"parent of a static collider moved",
       [](PhysicsScene& s) { s.scene->Find("stand")->GetTransform().SetPosition({0, 0, 2}); },
       [](PhysicsScene& s) { return Finds(s, {0, 1, 5}, "wall") && !Finds(s, {0, 1, 3}, "wall"); }},
      {"collider's centre moved",
       [](PhysicsScene& s) { s.scene->Find("stand/wall")->GetComponent<BoxCollider>()->center = {0, 0, 1}; },
       [](PhysicsScene& s) { return Finds(s, {0, 1, 4.4f}, "wall"); }},
      {"collider made a trigger",
       [](PhysicsScene& s) { s.scene->Find("stand/wall")->GetComponent<BoxCollider>()->isTrigger = true; },
       [](PhysicsScene& s) { return Finds(s, {0, 1, 3}, "wall") && !Finds(s, {0, 1, 3}, "wall", false); }},
      {"body's child collider moved inside it",
       [](PhysicsScene& s) { s.scene->Find("body/arm")->GetTransform().SetLocalPosition({0, 0, 1}); },
       [](PhysicsScene& s) { return Finds(s, {0, 3, 1}, "arm") && !Finds(s, {0, 3, -1}, "arm"); }},
      {"collider moved from one body to another",
       [](PhysicsScene& s) { s.scene->Find("body/arm")->SetParent(s.scene->Find("other"), false); },
       [](PhysicsScene& s) {
         const auto* other = s.scene->Find("other")->GetComponent<RigidBody>();
         return Finds(s, {-8, 8, -1}, "arm") && s.scene->Find("other/arm")->GetComponent<Collider>()->AttachedRigidBody() == other;
       }},
      {"body's mass changed",
       [](PhysicsScene& s) { s.scene->Find("body")->GetComponent<RigidBody>()->mass = 4.0f; },
       [](PhysicsScene& s) {
         auto* body = s.scene->Find("body")->GetComponent<RigidBody>();
         const glm::vec3 v = body->Velocity();
         body->ApplyImpulse({4, 0, 0}, {0, 0, 0});
         const float change = body->Velocity().x - v.x;
         body->SetVelocity(v);
         return std::abs(change - 1.0f) < 1e-4f;
       }},
  };
  for (const Case& c : cases) {
    PhysicsScene s;
    s.World().autoSimulation = false;
    SceneObject& stand = s.Object("stand", {0, 0, 0});
    SceneObject& wall = stand.CreateChild("wall");
    wall.GetTransform().SetLocalPosition({0, 1, 3});
    wall.AddComponent<BoxCollider>();
    SceneObject& bodyObject = s.Object("body", {0, 3, 0});
    bodyObject.AddComponent<BoxCollider>().size = glm::vec3(0.2f);
    RigidBody& body = bodyObject.AddComponent<RigidBody>();
    body.useGravity = false;
    SceneObject& arm = bodyObject.CreateChild("arm");
    arm.GetTransform().SetLocalPosition({0, 0, -1});
    arm.AddComponent<BoxCollider>().size = glm::vec3(0.2f);
    SceneObject& other = s.Object("other", {-8, 8, 0});
    other.AddComponent<RigidBody>().useGravity = false;
    SceneObject& rider = s.Object("carrier", {8, 0, 0}).CreateChild("rider");
    rider.GetTransform().SetLocalPosition({0, 3, 0});
    rider.AddComponent<BoxCollider>().size = glm::vec3(0.2f);
    rider.AddComponent<RigidBody>().isKinematic = true;  // never written by the step: only its chain moves it
    const float h = s.Dt() / 8;
    for (int i = 0; i < 4; ++i) s.World().Simulate(h);
    EXPECT_FALSE(c.seen(s)) << c.name << ": seen before the change";
    c.change(s);
    s.World().Simulate(h);
    EXPECT_TRUE(c.seen(s)) << c.name;
  }
}

}  // namespace
}  // namespace airlift
