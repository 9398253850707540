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
      const bool trigger = PhysicsAccess::Native(*c0).built.trigger || PhysicsAccess::Native(*c1).built.trigger;
      ContactTracker::Record& r = contacts.Add(*c0, *c1, trigger);
      const bool swapped = contacts.LastAddSwapped();
      // Bullet: normalWorldOnB points from body 1 towards body 0.
      const glm::vec3 normal = ToGlm(pt.m_normalWorldOnB);
      const glm::vec3 impulse0 = normal * pt.m_appliedImpulse + ToGlm(pt.m_lateralFrictionDir1) * pt.m_appliedImpulseLateral1 +
                                 ToGlm(pt.m_lateralFrictionDir2) * pt.m_appliedImpulseLateral2;
      ContactPoint cp;
      cp.separation = pt.getDistance();
      cp.point = 0.5f * (ToGlm(pt.getPositionWorldOnA()) + ToGlm(pt.getPositionWorldOnB()));
      cp.normal = swapped ? -normal : normal;
      r.points[0] = cp;
      r.count = 1;
      r.impulseOnA = swapped ? -impulse0 : impulse0;
      const RigidBody* ba = world.bodies.Get(PhysicsAccess::Native(*r.a).body);
      const RigidBody* bb = world.bodies.Get(PhysicsAccess::Native(*r.b).body);
      r.relativeVelocity = (bb ? PhysicsAccess::Native(*bb).velocityBeforeStep : glm::vec3(0.0f)) -
                           (ba ? PhysicsAccess::Native(*ba).velocityBeforeStep : glm::vec3(0.0f));
    }
  }
}

}  // namespace airlift
