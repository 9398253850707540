/*
 * Walks Bullet's contact manifolds and passes each touching point to the contact tracker, seen
 * from the first collider's side. Colliders are looked up per point, since one body's compound can
 * hold several. Points go out in manifold order because the tracker gathers only consecutive
 * points of a pair into one record.
 */
#include "engine/physics/contact_recorder.h"

#include "engine/physics/contact_tracker.h"
#include "engine/physics/native.h"
#include "engine/physics/physics_world.h"

namespace airlift {
namespace {
// A manifold point this close counts as touching (m); Bullet keeps points a little before
// contact so that the solver sees them coming.
constexpr float kTouchDistance = 0.01f;
}  // namespace

void RecordContacts(const Physics::World& world, ContactTracker& contacts) {
  const btDispatcher& d = world.dispatcher;
  for (int i = 0; i < d.getNumManifolds(); ++i) {
    const btPersistentManifold* m = const_cast<btDispatcher&>(d).getManifoldByIndexInternal(i);
    const int count = m->getNumContacts();
    for (int p = 0; p < count; ++p) {
      const btManifoldPoint& pt = m->getContactPoint(p);
      if (pt.getDistance() > kTouchDistance) continue;
      Collider* c0 = world.ColliderOf(m->getBody0(), pt.m_index0);
      Collider* c1 = world.ColliderOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      // One trigger is enough to make the whole pair a trigger pair.
      const bool trigger = PhysicsAccess::Native(*c0).built.trigger || PhysicsAccess::Native(*c1).built.trigger;
      // Bullet: normalWorldOnB points from body 1 towards body 0.
      const glm::vec3 normal = ToGlm(pt.m_normalWorldOnB);
      // Total impulse on the first collider: the normal push plus friction along both lateral
      // directions. The second collider's share is the negative.
      const glm::vec3 impulse0 = normal * pt.m_appliedImpulse + ToGlm(pt.m_lateralFrictionDir1) * pt.m_appliedImpulseLateral1 +
                                 ToGlm(pt.m_lateralFrictionDir2) * pt.m_appliedImpulseLateral2;
      ContactPoint cp;
      cp.separation = pt.getDistance();
      cp.point = 0.5f * (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB()));
      cp.normal = normal;
      const RigidBody* b0 = world.bodies.Get(PhysicsAccess::Native(*c0).body);
      const RigidBody* b1 = world.bodies.Get(PhysicsAccess::Native(*c1).body);
      // Velocities from before the step, since the solver has already changed the current ones. A
      // side without a body counts as still.
      contacts.Add(*c0, *c1, trigger, cp, impulse0, b0 ? PhysicsAccess::Native(*b0).velocityBeforeStep : glm::vec3(0.0f),
                   b1 ? PhysicsAccess::Native(*b1).velocityBeforeStep : glm::vec3(0.0f));
    }
  }
}

}  // namespace airlift
