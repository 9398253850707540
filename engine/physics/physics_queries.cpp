// Queries on the world: rays, boxes and spheres against the enabled colliders.

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"

namespace airlift {
namespace {

// The filter the three queries share. It takes null, so a handle lookup that found nothing can be
// passed straight in.
bool Accepts(const Collider* c, uint32_t layerMask, bool triggers) {
  if (!c || !c->IsLive()) return false;
  if (!triggers && c->isTrigger) return false;
  // The layer the pair filter tests too: its body's for a collider of a body.
  const int layer = PhysicsAccess::Native(*c).layer;
  // A layer outside 0..31 passes whatever the mask. The range is tested first because shifting a
  // 32-bit value by a negative count or by 32 or more is undefined. Layer 4 passes mask 0x10,
  // since 0x10 >> 4 has its low bit set.
  return layer < 0 || layer >= 32 || ((layerMask >> layer) & 1u);
}

struct RayCallback final : btCollisionWorld::RayResultCallback {
  const Physics::World* world = nullptr;
  uint32_t mask = 0;
  bool triggers = true;
  Collider* collider = nullptr;
  btVector3 normal;

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    Collider* c = world->ColliderOf(r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    // Handing back the current fraction leaves the ray at its length, so a refused collider does
    // not hide one behind it.
    if (!Accepts(c, mask, triggers)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    // Bullet may report the normal in the object's own space; the basis rotates it to world space
    // without adding the position.
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    collider = c;
    return r.m_hitFraction;
  }
};

struct AabbCallback final : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*>* found = nullptr;
  bool process(const btBroadphaseProxy* proxy) override {
    // Gathers candidates without filtering; QueryAabb sorts out bodies and colliders afterwards.
    // Returning true keeps the search going.
    found->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// Boxes that merely touch count as overlapping, because the comparisons include equality.
bool Overlaps(const glm::vec3& lo0, const glm::vec3& hi0, const glm::vec3& lo1, const glm::vec3& hi1) {
  return lo0.x <= hi1.x && lo1.x <= hi0.x && lo0.y <= hi1.y && lo1.y <= hi0.y && lo0.z <= hi1.z && lo1.z <= hi0.z;
}

void SortById(std::vector<Collider*>& out);

// Ids are handed out in registration order, so the results do not depend on the order in which
// Bullet visits its objects.
void SortById(std::vector<Collider*>& out) {
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->Id() < b->Id(); });
}

}  // namespace

bool Physics::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask, bool hitTriggers) {
  const float length = glm::length(direction);
  // Written as negated comparisons so that NaN is refused along with zero and negative values; a
  // zero direction could not be normalized below.
  if (!(length > 0.0f) || !(maxDistance > 0.0f)) return false;
  Sync();
  const glm::vec3 dir = direction / length;
  // An infinite distance would give the ray an endpoint that is not finite, so it is cut to a
  // large finite reach.
  const float reach = std::isfinite(maxDistance) ? maxDistance : 1e6f;
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
  RayCallback cb;
  cb.world = _world.get();
  cb.mask = layerMask;
  cb.triggers = hitTriggers;
  _world->world.rayTest(from, to, cb);
  if (!cb.collider) return false;
  hit.collider = cb.collider;
  hit.rigidbody = cb.collider->AttachedRigidBody();
  // The fraction is a share of the whole segment: 0.25 of a reach of 50 is a distance of 12.5,
  // however long the caller's direction was.
  hit.distance = cb.m_closestHitFraction * reach;
  hit.point = origin + dir * hit.distance;
  hit.normal = glm::normalize(ToGlm(cb.normal));
  return true;
}

// Compares bounding boxes, not exact shapes, so a collider can be returned without its surface
// reaching the box. Unlike the other two queries it does not call Sync() and answers from the
// bounds the broadphase holds.
void Physics::QueryAabb(const glm::vec3& lower, const glm::vec3& upper, std::vector<Collider*>& out,
                        uint32_t layerMask, bool includeTriggers) {
  out.clear();
  // The world's scratch list keeps its capacity between calls, but two queries on one world must
  // not use it at the same time.
  auto& found = _world->found;
  found.clear();
  AabbCallback cb;
  cb.found = &found;
  _world->broadphase.aabbTest(ToBt(lower), ToBt(upper), cb);
  for (const btCollisionObject* o : found) {
    if (KindOf(o) == NativeKind::Collider) {
      Collider* c = _world->colliders.Get(HandleOf<Collider>(o));
      if (Accepts(c, layerMask, includeTriggers)) out.push_back(c);
      continue;
    }
    const RigidBody* body = _world->BodyOf(o);
    if (!body) continue;
    const auto& compound = body->_native->compound;
    // The box of a body encloses its whole compound, so each child is tested by its own box. Entry
    // i of children must stay the collider of compound child i, or the wrong collider is returned.
    for (size_t i = 0; i < body->_native->children.size(); ++i) {
      Collider* c = _world->colliders.Get(body->_native->children[i]);
      if (!Accepts(c, layerMask, includeTriggers)) continue;
      btVector3 lo, hi;
      compound.getChildShape(static_cast<int>(i))
          ->getAabb(o->getWorldTransform() * compound.getChildTransform(static_cast<int>(i)), lo, hi);
      if (Overlaps(ToGlm(lo), ToGlm(hi), lower, upper)) out.push_back(c);
    }
  }
  SortById(out);
}

void Physics::OverlapSphere(const glm::vec3& center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                            bool includeTriggers) {
  out.clear();
  Sync();
  // The floor turns a zero or negative radius into a tiny sphere that behaves almost like a point.
  btSphereShape sphere(std::max(radius, 1e-4f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  struct Callback final : btCollisionWorld::ContactResultCallback {
    const World* world = nullptr;
    std::vector<Collider*>* out = nullptr;
    uint32_t mask = 0;
    bool triggers = true;
    const btCollisionObject* probe = nullptr;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      // A positive distance is a gap between the surfaces, which Bullet may still report as a
      // contact point.
      if (cp.getDistance() > 0.0f) return 0;
      // The probe can arrive on either side, so the collider is looked up from the other one.
      const bool probeFirst = w0->getCollisionObject() == probe;
      Collider* c = probeFirst ? world->ColliderOf(w1->getCollisionObject(), index1)
                                : world->ColliderOf(w0->getCollisionObject(), index0);
      // One collider can yield several contact points; the search keeps it in the list once.
      if (Accepts(c, mask, triggers) && std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
      return 0;
    }
  } cb;
  cb.world = _world.get();
  cb.out = &out;
  cb.mask = layerMask;
  cb.triggers = includeTriggers;
  cb.probe = &probe;
  _world->world.contactTest(&probe, cb);
  SortById(out);
}

}  // namespace airlift
