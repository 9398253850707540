#pragma once

#include "engine/physics/collider.h"

namespace airlift {

// A sphere of `radius` (m, before scale; the largest scale axis applies) around `center`.
class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;

  ColliderShape Shape() const override { return ColliderShape::Sphere; }
  static void Describe(TypeBuilder<SphereCollider>& t);

 protected:
  Dimensions ScaledDimensions(const glm::vec3& scale) const override;
};

}  // namespace airlift
