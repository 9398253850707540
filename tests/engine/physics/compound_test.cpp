// A body's compound seen from the inside: a child moving against its body is moved in
// place, without rebuilding the body or dropping its contacts.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/physics/native.h"
#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_scene.h"

namespace airlift {
namespace {

using test::PhysicsScene;

// The longest-lived contact point between two Bullet objects, in steps.
int ContactLifetime(Physics& physics, const btCollisionObject* a, const btCollisionObject* b) {
  btDispatcher& d = PhysicsAccess::World(physics).dispatcher;
  int longest = -1;
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
    if (!((m->getBody0() == a && m->getBody1() == b) || (m->getBody0() == b && m->getBody1() == a))) continue;
    for (int p = 0; p < m->getNumContacts(); ++p) longest = std::max(longest, m->getContactPoint(p).getLifeTime());
  }
  return longest;
}

TEST(CompoundBody, TurningRotorMovesInPlaceAndTheBodyKeepsItsContacts) {
  PhysicsScene s;
  BoxCollider& ground = s.Ground();
  RigidBody& body = s.DynamicBox("body", {0, 0.5f, 0});
  SceneObject& rotor = body.Owner().CreateChild("rotor");
  rotor.GetTransform().SetLocalPosition({0, 0.8f, 0});
  rotor.AddComponent<BoxCollider>().size = {2.0f, 0.05f, 0.2f};
  s.Frames(30);
  const BodyNative& n = PhysicsAccess::Native(body);
  const uint32_t generation = n.generation;
  const btCollisionObject* groundObject = PhysicsAccess::Native(ground).object.get();
  constexpr float kTurn = 0.1f;  // rad per frame
  std::vector<Collider*> found;
  for (int i = 1; i <= 60; ++i) {
    rotor.GetTransform().SetLocalRotation(glm::angleAxis(kTurn * i, glm::vec3(0, 1, 0)));
    s.Frames(1);
    // The blade's tip is where the rotor points now.
    const glm::vec3 tip = rotor.GetTransform().TransformPoint({0.95f, 0, 0});
    s.World().QueryAabb(tip - glm::vec3(0.02f), tip + glm::vec3(0.02f), found);
    ASSERT_EQ(found.size(), 1u) << "frame " << i;
    EXPECT_EQ(&found[0]->Owner(), &rotor);
  }
  EXPECT_EQ(n.generation, generation);  // never rebuilt
  EXPECT_GE(ContactLifetime(s.World(), n.body.get(), groundObject), 60);
  EXPECT_NEAR(body.GetTransform().Position().y, 0.5f, 0.01f);
}

}  // namespace
}  // namespace airlift
