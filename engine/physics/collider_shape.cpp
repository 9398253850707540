/*
 * Turns a collider's key, whose dimensions already have scale applied, into a Bullet shape or a
 * volume. Only MakeShape() raises tiny sizes to a floor, so a flattened box still gets a shape
 * while its volume is zero.
 */
#include "engine/physics/collider_shape.h"

#include <algorithm>

namespace airlift {
namespace {
// Bullet's default margin; thinner shapes get a proportionally thinner one.
constexpr float kShapeMargin = 0.04f;
}  // namespace

std::unique_ptr<btCollisionShape> MakeShape(const ColliderKey& key) {
  std::unique_ptr<btCollisionShape> shape;
  switch (static_cast<ColliderShape>(key.shape)) {
    case ColliderShape::Box: {
      const glm::vec3 h = glm::max(key.halfExtents, glm::vec3(1e-4f));
      auto box = std::make_unique<btBoxShape>(ToBt(h));
      // Bullet takes a box's margin out of its half extents, so it must stay below the thinnest:
      // 0.05 m gets 0.01 m, and from 0.2 m up the default holds.
      box->setMargin(std::min(kShapeMargin, 0.2f * std::min({h.x, h.y, h.z})));
      shape = std::move(box);
      break;
    }
    case ColliderShape::Sphere: shape = std::make_unique<btSphereShape>(std::max(key.radius, 1e-4f)); break;
    case ColliderShape::Capsule:
      shape = std::make_unique<btCapsuleShape>(std::max(key.radius, 1e-4f), 2.0f * key.halfHeight);
      break;
  }
  return shape;
}

float ShapeVolume(const ColliderKey& key) {
  constexpr float kPi = 3.14159265358979f;
  switch (static_cast<ColliderShape>(key.shape)) {
    case ColliderShape::Box: return 8.0f * key.halfExtents.x * key.halfExtents.y * key.halfExtents.z;
    case ColliderShape::Sphere: return 4.0f / 3.0f * kPi * key.radius * key.radius * key.radius;
    case ColliderShape::Capsule:
      // A cylinder around the core plus two half spheres, one sphere in all.
      return kPi * key.radius * key.radius * (2.0f * key.halfHeight + 4.0f / 3.0f * key.radius);
  }
  return 0.0f;
}

}  // namespace airlift
