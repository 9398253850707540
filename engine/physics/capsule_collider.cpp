/*
 * Registers the capsule for reflection and supplies its scaled radius, core half-length and the
 * rotation that lays its core along the chosen axis.
 */
#include "engine/physics/capsule_collider.h"

#include <algorithm>

#include <glm/gtc/constants.hpp>

#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<CapsuleCollider> registration("CapsuleCollider");
}  // namespace

void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& t) {
  t.Base<Collider>()
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}

Collider::Dimensions CapsuleCollider::ScaledDimensions(const glm::vec3& scale) const {
  const glm::vec3 s = glm::abs(scale);
  const int axis = static_cast<int>(direction);
  const float along = s[axis];
  // The cross-section has to stay round, so the larger of the two cross scales sets the radius.
  const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  Dimensions d;
  d.radius = std::abs(radius) * across;
  // Radius 0.5 and height 2 along Y at scale (1, 3, 2) give radius 1 and half height 3 - 1 = 2,
  // caps excluded.
  d.halfHeight = std::max(0.0f, 0.5f * std::abs(height) * along - d.radius);
  return d;
}

glm::quat CapsuleCollider::ShapeRotation() const {
  // The shape's own frame has its core along y; turn it onto x or z.
  switch (direction) {
    case CapsuleDirection::X: return glm::angleAxis(-glm::half_pi<float>(), glm::vec3(0, 0, 1));
    case CapsuleDirection::Z: return glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0));
    case CapsuleDirection::Y: break;
  }
  return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

}  // namespace airlift
