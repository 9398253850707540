/*
 * Registers the box for reflection and computes its half extents, taking absolute values so
 * mirrored scales work: size 2 at scale -3 gives 3.
 */
#include "engine/physics/box_collider.h"

#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<BoxCollider> registration("BoxCollider");
}  // namespace

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) { t.Base<Collider>().Field("size", &BoxCollider::size); }

Collider::Dimensions BoxCollider::ScaledDimensions(const glm::vec3& scale) const {
  Dimensions d;
  d.halfExtents = 0.5f * glm::abs(size * scale);
  return d;
}

}  // namespace airlift
