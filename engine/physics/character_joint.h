#pragma once

#include "engine/physics/joint.h"

namespace airlift {

// A ball joint for limbs: twist about `axis` within [lowTwistLimit, highTwistLimit] and
// swing within swing1Limit about `swingAxis` and swing2Limit about the third axis. Degrees;
// swings are kept below 90.
class CharacterJoint final : public Joint {
 public:
  glm::vec3 swingAxis{0.0f, 1.0f, 0.0f};  // own object's local space
  float lowTwistLimit = -20.0f;
  float highTwistLimit = 70.0f;
  float swing1Limit = 40.0f;
  float swing2Limit = 40.0f;

  JointLayout Layout() const override;
  static void Describe(TypeBuilder<CharacterJoint>& t);
};

}  // namespace airlift
