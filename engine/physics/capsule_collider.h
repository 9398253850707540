#pragma once

#include "engine/physics/collider.h"

namespace airlift {

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

// A capsule of total `height` (m, caps included) and `radius` along the local axis
// `direction`, around `center`. A height below twice the radius makes it a sphere.
class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;
  CapsuleDirection direction = CapsuleDirection::Y;

  ColliderShape Shape() const override { return ColliderShape::Capsule; }
  static void Describe(TypeBuilder<CapsuleCollider>& t);

 protected:
  Dimensions ScaledDimensions(const glm::vec3& scale) const override;
  glm::quat ShapeRotation() const override;
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<CapsuleDirection> {
  static constexpr std::pair<CapsuleDirection, const char*> names[] = {
      {CapsuleDirection::X, "X"}, {CapsuleDirection::Y, "Y"}, {CapsuleDirection::Z, "Z"}};
};

}  // namespace airlift
