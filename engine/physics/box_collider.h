#pragma once

#include "engine/physics/collider.h"

namespace airlift {

// A box of `size` (m, local space, before scale) around `center`.
class BoxCollider final : public Collider {
 public:
  glm::vec3 size{1.0f};

  ColliderShape Shape() const override { return ColliderShape::Box; }
  static void Describe(TypeBuilder<BoxCollider>& t);

 protected:
  Dimensions ScaledDimensions(const glm::vec3& scale) const override;
};

}  // namespace airlift
