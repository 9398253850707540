// Destroying and disabling bodies, colliders and joints in every order, between frames,
// between the substeps of a step, and inside collision and trigger callbacks. The sanitizer
// build turns any read of a freed component or Bullet object into a failure; the checks
// below make sure what is left still works.

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/native.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_scene.h"

namespace airlift {
namespace {

using test::PhysicsScene;

enum class Target { HookBody, HookJoint, HookChild, HookObject, HandleBody, HandleJoint, HandleChild, Sensor, HandleObject, Ground };
enum class Action { Destroy, Disable, Enable };
enum class Moment { BetweenFrames, BetweenSubsteps, InCollision, InTrigger };

struct Step {
  Target target;
  Action action;
};

const char* MomentName(Moment m) {
  switch (m) {
    case Moment::BetweenFrames: return "between frames";
    case Moment::BetweenSubsteps: return "between substeps";
    case Moment::InCollision: return "in a collision callback";
    case Moment::InTrigger: return "in a trigger callback";
  }
  return "?";
}

// Runs `act` once, at the moment it was set up for.
class Actor final : public Behaviour {
 public:
  std::function<void()> act;
  int substeps = 0;  // > 0: steps the world itself and acts between its substeps
  void Run() {
    if (!act) return;
    auto f = std::move(act);
    act = nullptr;
    f();
  }
  void FixedUpdate() override {
    if (substeps == 0) return;
    Physics& physics = GetScene()->Service<Physics>();
    const float h = GetEngine()->GetTime().FixedDeltaTime() / static_cast<float>(substeps);
    for (int i = 0; i < substeps; ++i) {
      physics.Simulate(h);
      if (i == 1) Run();
    }
  }
  bool inCollision = false, inTrigger = false;
  void OnCollisionStay(const Collision&) override {
    if (inCollision) Run();
  }
  void OnTriggerStay(Collider&) override {
    if (inTrigger) Run();
  }
};

// Queries the whole rig before the world steps, as the rope solver does, and checks that
// every collider it is given is alive.
class Querier final : public Behaviour {
 public:
  std::vector<Collider*> found;
  int bad = 0;
  void Check() {
    Physics& physics = GetScene()->Service<Physics>();
    physics.QueryAabb({-10, -2, -10}, {10, 10, 10}, found);
    for (Collider* c : found) {
      if (!c->IsLive()) ++bad;
      if (RigidBody* b = c->AttachedRigidBody(); b && !b->IsLive()) ++bad;
    }
    physics.OverlapSphere({0, 1, 0}, 3.0f, found);
    for (Collider* c : found) bad += c->IsLive() ? 0 : 1;
    RaycastHit hit;
    if (physics.Raycast({0, 8, 0}, {0, -1, 0}, 20.0f, hit) && !hit.collider->IsLive()) ++bad;
  }
  void FixedUpdate() override { Check(); }
};

// A kinematic hook holding a handle that rests on the ground inside a trigger zone: a hinge
// on the hook to the handle, a fixed joint on the handle back to the hook, compound children
// on both bodies and a trigger riding on the handle.
struct Rig {
  PhysicsScene s;
  Querier* querier = nullptr;
  Actor* actor = nullptr;
  Ref<Component> targets[10];

  Rig() {
    querier = &s.Object("querier", {}).AddComponent<Querier>();
    actor = &s.Object("actor", {}).AddComponent<Actor>();
    BoxCollider& ground = s.Ground();
    auto& zone = s.Object("zone", {0, 0.5f, 0}).AddComponent<BoxCollider>();
    zone.size = glm::vec3(4.0f);
    zone.isTrigger = true;

    RigidBody& hook = s.DynamicBox("hook", {0, 2.5f, 0}, glm::vec3(0.4f));
    hook.isKinematic = true;
    SceneObject& hookPart = hook.Owner().CreateChild("hookPart");
    hookPart.GetTransform().SetLocalPosition({0.4f, 0, 0});
    auto& hookChild = hookPart.AddComponent<SphereCollider>();
    hookChild.radius = 0.2f;

    RigidBody& handle = s.DynamicBox("handle", {0, 0.25f, 0}, {1.0f, 0.5f, 0.5f});
    SceneObject& grip = handle.Owner().CreateChild("grip");
    grip.GetTransform().SetLocalPosition({0.75f, 0, 0});
    auto& handleChild = grip.AddComponent<BoxCollider>();
    handleChild.size = glm::vec3(0.5f);
    SceneObject& sensorObject = handle.Owner().CreateChild("sensor");
    auto& sensor = sensorObject.AddComponent<SphereCollider>();
    sensor.isTrigger = true;
    sensor.radius = 0.6f;

    auto& hinge = hook.Owner().AddComponent<HingeJoint>();
    hinge.connectedBody = &handle;
    auto& fixed = handle.Owner().AddComponent<FixedJoint>();
    fixed.connectedBody = &hook;
    fixed.enableCollision = true;

    targets[static_cast<int>(Target::HookBody)] = &hook;
    targets[static_cast<int>(Target::HookJoint)] = &hinge;
    targets[static_cast<int>(Target::HookChild)] = &hookChild;
    targets[static_cast<int>(Target::HookObject)] = &hook.GetTransform();
    targets[static_cast<int>(Target::HandleBody)] = &handle;
    targets[static_cast<int>(Target::HandleJoint)] = &fixed;
    targets[static_cast<int>(Target::HandleChild)] = &handleChild;
    targets[static_cast<int>(Target::Sensor)] = &sensor;
    targets[static_cast<int>(Target::HandleObject)] = &handle.GetTransform();
    targets[static_cast<int>(Target::Ground)] = &ground;
    zone.Owner().AddComponent<Actor>().inTrigger = true;
  }

  void Apply(const Step& step) {
    Component* c = targets[static_cast<int>(step.target)].Get();
    if (!c) return;  // gone with an earlier step
    const bool whole = step.target == Target::HookObject || step.target == Target::HandleObject;
    switch (step.action) {
      case Action::Destroy:
        if (whole) s.scene->Destroy(c->Owner());
        else s.scene->Destroy(*c);
        break;
      case Action::Disable:
        if (whole) c->Owner().SetActive(false);
        else c->SetEnabled(false);
        break;
      case Action::Enable:
        if (whole) c->Owner().SetActive(true);
        else c->SetEnabled(true);
        break;
    }
  }
};

const std::vector<std::vector<Step>> kOrders = {
    {{Target::HandleBody, Action::Destroy}},
    {{Target::HandleObject, Action::Destroy}},
    {{Target::HandleChild, Action::Destroy}},
    {{Target::HookChild, Action::Destroy}},
    {{Target::HookJoint, Action::Destroy}, {Target::HandleBody, Action::Destroy}},
    {{Target::HandleBody, Action::Destroy}, {Target::HookJoint, Action::Destroy}},
    {{Target::HookBody, Action::Destroy}, {Target::HandleBody, Action::Destroy}},
    {{Target::HandleBody, Action::Destroy}, {Target::HookBody, Action::Destroy}},
    {{Target::HandleChild, Action::Destroy}, {Target::HandleBody, Action::Destroy}},
    {{Target::HandleBody, Action::Disable}, {Target::HandleChild, Action::Destroy}},
    {{Target::HandleChild, Action::Disable}, {Target::HandleBody, Action::Disable}},
    {{Target::HandleBody, Action::Disable}, {Target::HandleBody, Action::Enable}},
    {{Target::HandleChild, Action::Disable}, {Target::HandleChild, Action::Enable}, {Target::HookBody, Action::Destroy}},
    {{Target::Sensor, Action::Destroy}, {Target::HandleBody, Action::Destroy}},
    {{Target::HandleJoint, Action::Disable}, {Target::HookChild, Action::Destroy}, {Target::HookBody, Action::Disable}},
    {{Target::HookObject, Action::Destroy}, {Target::HandleObject, Action::Destroy}},
    {{Target::HookObject, Action::Disable}, {Target::HandleJoint, Action::Destroy}},
    {{Target::HandleObject, Action::Disable}, {Target::HandleObject, Action::Enable}},
    {{Target::Ground, Action::Destroy}, {Target::HandleChild, Action::Destroy}},
};

TEST(PhysicsLifetime, DestroyingAndDisablingInAnyOrderLeavesAWorkingWorld) {
  for (Moment moment : {Moment::BetweenFrames, Moment::BetweenSubsteps, Moment::InCollision, Moment::InTrigger}) {
    for (size_t order = 0; order < kOrders.size(); ++order) {
      const std::string where = std::string(MomentName(moment)) + ", order " + std::to_string(order);
      LogCapture log;  // joints left without their body say so
      Rig rig;
      if (moment == Moment::BetweenSubsteps) {
        rig.s.World().autoSimulation = false;
        rig.actor->substeps = 4;
      }
      rig.s.Frames(5);  // contacts made, joints built
      Actor* trigger = rig.s.scene->Find("zone")->GetComponent<Actor>();
      Actor* collision = &rig.targets[static_cast<int>(Target::HandleObject)]->Owner().AddComponent<Actor>();
      collision->inCollision = true;
      Actor* runner = moment == Moment::InTrigger     ? trigger
                      : moment == Moment::InCollision ? collision
                                                      : rig.actor;
      bool acted = false;
      runner->act = [&rig, &acted, order] {
        acted = true;
        for (const Step& step : kOrders[order]) rig.Apply(step);
      };
      if (moment == Moment::BetweenFrames) rig.actor->Run();
      rig.s.Frames(10);
      EXPECT_TRUE(acted) << where << ": never acted";
      rig.querier->Check();
      EXPECT_EQ(rig.querier->bad, 0) << where;
      // What is left still moves sensibly: no body has run off or gone non-finite.
      for (RigidBody* b : rig.s.scene->FindObjectsOfType<RigidBody>()) {
        const glm::vec3 p = b->GetTransform().Position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << where;
        EXPECT_LT(glm::length(b->Velocity()), 20.0f) << where << ": " << b->Owner().name;
      }
    }
  }
}

// The hook's joint outlives the handle it held: it then holds the hook to the world.
TEST(PhysicsLifetime, JointWhoseConnectedBodyIsDestroyedHoldsToTheWorld) {
  PhysicsScene s;
  RigidBody& hook = s.DynamicBox("hook", {0, 5, 0});
  RigidBody& handle = s.DynamicBox("handle", {0, 3.5f, 0}, glm::vec3(0.5f));
  auto& toHandle = hook.Owner().AddComponent<FixedJoint>();
  toHandle.connectedBody = &handle;
  hook.Owner().AddComponent<HingeJoint>();  // and from the world
  s.Frames(10);
  s.scene->Destroy(handle.Owner());
  s.Frames(1);
  const glm::vec3 there = hook.GetTransform().Position();
  s.Frames(30);
  EXPECT_LT(glm::length(hook.GetTransform().Position() - there), 0.01f);
  EXPECT_FALSE(toHandle.connectedBody);
  EXPECT_FALSE(toHandle.IsBroken());
}

// A child collider destroyed with its body alive leaves the compound at once: the queries of
// the next frame, made before any step, no longer see it, and the body goes on on the rest.
TEST(PhysicsLifetime, DestroyedChildColliderLeavesItsBodyBeforeTheNextQuery) {
  PhysicsScene s;
  s.Ground();
  RigidBody& body = s.DynamicBox("body", {0, 0.5f, 0});
  SceneObject& arm = body.Owner().CreateChild("arm");
  arm.GetTransform().SetLocalPosition({2, 0, 0});
  auto& armCollider = arm.AddComponent<BoxCollider>();
  s.Frames(20);
  std::vector<Collider*> found;
  s.World().QueryAabb({1.6f, 0.1f, -0.4f}, {2.4f, 0.9f, 0.4f}, found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], &armCollider);
  s.scene->Destroy(armCollider);
  s.scene->ApplyDestructions();
  s.World().QueryAabb({-5, -5, -5}, {5, 5, 5}, found);
  for (Collider* c : found) EXPECT_TRUE(c->IsLive());
  s.Frames(1);
  s.World().QueryAabb({1.6f, 0.1f, -0.4f}, {2.4f, 0.9f, 0.4f}, found);
  EXPECT_TRUE(found.empty());
  // The centre of mass is back on the remaining box.
  EXPECT_NEAR(body.WorldCenterOfMass().x, 0.0f, 1e-3f);
  s.Frames(30);
  EXPECT_NEAR(body.GetTransform().Position().y, 0.5f, 0.02f);
}

// Every contact manifold Bullet holds names only objects in the world.
bool ManifoldsNameLiveObjects(Physics& physics) {
  Physics::World& w = PhysicsAccess::World(physics);
  const btCollisionObjectArray& objects = w.world.getCollisionObjectArray();
  const auto inWorld = [&](const btCollisionObject* o) { return objects.findLinearSearch(const_cast<btCollisionObject*>(o)) < objects.size(); };
  for (int i = 0; i < w.dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold* m = w.dispatcher.getManifoldByIndexInternal(i);
    if (!inWorld(m->getBody0()) || !inWorld(m->getBody1())) return false;
  }
  return true;
}

// A body moving fast enough for continuous collision makes Bullet predict its contact with
// what it is about to hit. Gone between steps, with what it was about to hit going after it in
// the same batch (as a scene's unload takes them), nothing may still name the freed body.
TEST(PhysicsLifetime, FastBodyAndWhatItWasAboutToHitGoTogether) {
  enum class Then { DestroyBodyThenGround, DestroyBoth, DestroyBodyResizeGround, UnloadScene };
  // 30 m/s: 0.5 m a step, over the continuous-collision threshold, and a step from the ground.
  // 1e30 m/s: blown up, out past where Bullet stops simulating it.
  for (float speed : {30.0f, 1e30f}) {
    for (Then then : {Then::DestroyBodyThenGround, Then::DestroyBoth, Then::DestroyBodyResizeGround, Then::UnloadScene}) {
      const std::string where = "speed " + std::to_string(speed) + ", case " + std::to_string(static_cast<int>(then));
      auto s = std::make_unique<PhysicsScene>();
      BoxCollider& ground = s->Ground();
      RigidBody& ball = s->DynamicSphere("ball", {0, 0.6f, 0}, 0.25f);
      ball.SetVelocity({0, -speed, 0});
      s->Frames(1);
      if (speed < 100.0f) {
        EXPECT_GT(ball.GetTransform().Position().y, 0.2f) << where << ": the ball stops on the ground";
      }
      switch (then) {
        case Then::DestroyBodyThenGround:
          s->scene->Destroy(ball.Owner());
          s->scene->ApplyDestructions();
          EXPECT_TRUE(ManifoldsNameLiveObjects(s->World())) << where;
          s->scene->Destroy(ground.Owner());
          s->scene->ApplyDestructions();
          break;
        case Then::DestroyBoth:
          s->scene->Destroy(ball.Owner());
          s->scene->Destroy(ground.Owner());
          s->scene->ApplyDestructions();
          break;
        case Then::DestroyBodyResizeGround:
          s->scene->Destroy(ball.Owner());
          s->scene->ApplyDestructions();
          ground.size = {30, 1, 30};  // rebuilt: out of the world and in again
          s->Frames(1);
          break;
        case Then::UnloadScene:
          s.reset();  // the ball, created last, is torn down before the ground
          break;
      }
      if (s) {
        s->Frames(2);
        EXPECT_TRUE(ManifoldsNameLiveObjects(s->World())) << where;
      }
    }
  }
}

}  // namespace
}  // namespace airlift
