/*
 * Registers a collider with its scene's physics service while it is enabled, and derives its
 * world-space shape on demand. Geometry() combines the subclass's scaled dimensions with the
 * Transform, and WorldBounds() boxes that result. Both read the live fields, so they can be ahead
 * of the pose last synced into the physics world.
 */
#include "engine/physics/collider.h"

#include <algorithm>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<Collider> registration("Collider");
}  // namespace

void Collider::Describe(TypeBuilder<Collider>& t) {
  t.Base<Component>()
      .Field("isTrigger", &Collider::isTrigger)
      .Field("material", &Collider::material)
      .Field("center", &Collider::center);
}

Collider::Collider() : _native(std::make_unique<ColliderNative>()) {}

Collider::~Collider() {
  if (_physics) _physics->Unregister(*this);
}

void Collider::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<Physics>().Register(*this);
}

void Collider::OnDisable() {
  if (_physics) _physics->Unregister(*this);
}

RigidBody* Collider::AttachedRigidBody() const {
  // Once attached, the stored handle decides: a body added above a static collider shows up only
  // after the next sync.
  if (_native->attached) return _physics ? PhysicsAccess::World(*_physics).bodies.Get(_native->body) : nullptr;
  // Not placed in the world yet: the body it will join.
  for (const SceneObject* o = &Owner(); o; o = o->Parent()) {
    if (auto* body = o->GetComponent<RigidBody>(); body && body->IsLive()) return body;
  }
  return nullptr;
}

ColliderGeometry Collider::Geometry() const {
  const Transform& t = GetTransform();
  const Dimensions d = ScaledDimensions(t.LossyScale());
  ColliderGeometry g;
  g.shape = Shape();
  g.center = t.TransformPoint(center);
  g.rotation = glm::normalize(t.Rotation() * ShapeRotation());
  g.halfExtents = d.halfExtents;
  g.radius = d.radius;
  g.halfHeight = d.halfHeight;
  return g;
}

void Collider::WorldBounds(glm::vec3& lower, glm::vec3& upper) const {
  const ColliderGeometry g = Geometry();
  const glm::mat3 r = glm::mat3_cast(g.rotation);
  glm::vec3 half(0.0f);
  switch (g.shape) {
    case ColliderShape::Box:
      // Sums the reach of the three box axes along each world axis: half extents (2, 1, 1) turned
      // 90 degrees about z give (1, 2, 1).
      for (int i = 0; i < 3; ++i) half += glm::abs(r[i]) * g.halfExtents[i];
      break;
    case ColliderShape::Sphere: half = glm::vec3(g.radius); break;
    // The core segment's reach plus the radius all round: upright, halfHeight 1 and radius 0.5
    // give (0.5, 1.5, 0.5).
    case ColliderShape::Capsule: half = glm::abs(r[1]) * g.halfHeight + glm::vec3(g.radius); break;
  }
  lower = g.center - half;
  upper = g.center + half;
}

}  // namespace airlift
