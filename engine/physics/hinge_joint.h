#pragma once

#include "engine/physics/joint.h"

namespace airlift {

// Angle range of a hinge, degrees, measured about the hinge axis from the pose the joint was
// built in.
struct JointLimits {
  float min = 0.0f;
  float max = 0.0f;
};

// A motor turning the hinge at `targetVelocity` (degrees per second) with at most `force`
// (N m); `freeSpin` lets it only speed the hinge up, never brake it.
struct JointMotor {
  float targetVelocity = 0.0f;
  float force = 0.0f;
  bool freeSpin = false;
};

// Lets the bodies turn about `axis` through `anchor` only.
class HingeJoint final : public Joint {
 public:
  bool useLimits = false;
  JointLimits limits;
  bool useMotor = false;
  JointMotor motor;

  // Current angle about the axis, degrees, from the pose the joint was built in.
  float Angle() const;

  JointLayout Layout() const override;
  static void Describe(TypeBuilder<HingeJoint>& t);
};

}  // namespace airlift
