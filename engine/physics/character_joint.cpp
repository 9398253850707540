#include "engine/physics/character_joint.h"

#include <algorithm>

#include <glm/gtc/constants.hpp>

#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<CharacterJoint> registration("CharacterJoint");
// Swings stay below a right angle: the solver's Euler decomposition is singular there.
constexpr float kMaxSwing = 89.0f;
}  // namespace

void CharacterJoint::Describe(TypeBuilder<CharacterJoint>& t) {
  t.Base<Joint>()
      .Field("swingAxis", &CharacterJoint::swingAxis)
      .Field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
      .Field("highTwistLimit", &CharacterJoint::highTwistLimit)
      .Field("swing1Limit", &CharacterJoint::swing1Limit)
      .Field("swing2Limit", &CharacterJoint::swing2Limit);
}

JointLayout CharacterJoint::Layout() const {
  JointLayout layout;
  layout.primaryAxis = axis;
  layout.secondaryAxis = swingAxis;
  const float swing1 = glm::radians(std::clamp(std::abs(swing1Limit), 0.0f, kMaxSwing));
  const float swing2 = glm::radians(std::clamp(std::abs(swing2Limit), 0.0f, 180.0f));
  layout.angularLower = {glm::radians(std::min(lowTwistLimit, highTwistLimit)), -swing1, -swing2};
  layout.angularUpper = {glm::radians(std::max(lowTwistLimit, highTwistLimit)), swing1, swing2};
  return layout;
}

}  // namespace airlift
