#pragma once

#include "engine/physics/joint.h"

namespace airlift {

// Holds the two bodies in their relative pose.
class FixedJoint final : public Joint {
 public:
  JointLayout Layout() const override;
  static void Describe(TypeBuilder<FixedJoint>& t);
};

}  // namespace airlift
