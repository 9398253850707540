/*
 * Registers the sphere collider and its radius with the type registry and works out its scaled
 * size.
 */
#include "engine/physics/sphere_collider.h"

#include <algorithm>

#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<SphereCollider> registration("SphereCollider");
}  // namespace

void SphereCollider::Describe(TypeBuilder<SphereCollider>& t) {
  t.Base<Collider>().Field("radius", &SphereCollider::radius);
}

Collider::Dimensions SphereCollider::ScaledDimensions(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(scale);
  Dimensions d;
  // Absolute values let mirrored scales work: radius 0.5 at scale (1, -3, 2) gives 0.5 * 3 = 1.5.
  d.radius = std::abs(radius) * std::max({s.x, s.y, s.z});
  return d;
}

}  // namespace airlift
