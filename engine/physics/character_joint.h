#pragma once

#include "engine/physics/joint.h"

namespace airlift {

// A ball joint for limbs. Degrees. The own body twists about `axis` within
// [lowTwistLimit, highTwistLimit] (each in [-180, 180]); `axis` swings within a cone whose
// half-angle is swing1Limit when it tips about `swingAxis` and swing2Limit when it tips about
// the third axis (axis x swingAxis), an ellipse in between. Swings are in [0, 180].
// A limit spring with a positive `spring` makes that limit soft: passed, it pulls back with
// spring (N m / rad) times the angle beyond the limit, damped by damper (N m s / rad).
struct SoftJointLimitSpring {
  float spring = 0.0f;
  float damper = 0.0f;
};

class CharacterJoint final : public Joint {
 public:
  glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};  // own object's local space
  float lowTwistLimit = -20.0f;
  float highTwistLimit = 70.0f;
  float swing1Limit = 40.0f;
  float swing2Limit = 40.0f;
  SoftJointLimitSpring twistLimitSpring;
  SoftJointLimitSpring swingLimitSpring;

  JointLayout Layout() const override;
  static void Describe(TypeBuilder<CharacterJoint>& t);
};

}  // namespace airlift
