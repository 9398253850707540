#pragma once

#include "engine/physics/joint.h"

namespace airlift {

// Angle range of a hinge, degrees, measured about the hinge axis from the pose the joint was
// built in. `bounciness` (0..1) is the share of the speed the hinge keeps, reversed, when it
// hits a limit.
struct JointLimits {
  float min = 0.0f;
  float max = 0.0f;
  float bounciness = 0.0f;
};

// A motor turning the hinge at `targetVelocity` (degrees per second) with at most `force`
// (N m); `freeSpin` lets it only speed the hinge up, never brake it.
struct JointMotor {
  float targetVelocity = 0.0f;
  float force = 0.0f;
  bool freeSpin = false;
};

// A spring pulling the hinge towards `targetPosition` (degrees): torque = spring (N m / rad)
// times the angle to go, minus damper (N m s / rad) times the hinge's angular speed.
struct JointSpring {
  float spring = 0.0f;
  float damper = 0.0f;
  float targetPosition = 0.0f;
};

// Lets the bodies turn about `axis` through `anchor` only. The angle grows as the own body
// turns about `axis` (right-hand rule) against the connected body or the world.
class HingeJoint final : public Joint {
 public:
  bool useLimits = false;
  JointLimits limits;
  bool useMotor = false;
  JointMotor motor;
  bool useSpring = false;
  JointSpring spring;

  // Current angle about the axis, degrees, from the pose the joint was built in.
  float Angle() const;
  // Current angular speed about the axis, degrees per second.
  float Velocity() const;

  JointLayout Layout() const override;
  static void Describe(TypeBuilder<HingeJoint>& t);
};

}  // namespace airlift
