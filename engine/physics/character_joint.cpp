/*
 * Registers the joint and its spring type for reflection, and turns its fields into the
 * JointLayout that describes it. Layout() works from the current field values on each call: it
 * bounds them, converts the angles from degrees to radians and leaves the fields themselves
 * untouched.
 */
#include "engine/physics/character_joint.h"

#include <algorithm>
#include <limits>

#include <glm/gtc/constants.hpp>

#include "engine/physics/joint_settings_codec.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

// Stores a spring as a nested value with two named members. The specialisation has to come before
// any use that would instantiate the primary template for this type.
template <>
struct FieldCodec<SoftJointLimitSpring> {
  static bool Read(const nlohmann::json& v, SoftJointLimitSpring& out, FieldReader& r) {
    return ReadMembers(v, r, {{"spring", &out.spring}, {"damper", &out.damper}});
  }
  static bool Write(const SoftJointLimitSpring& value, nlohmann::json& out, FieldWriter& w) {
    return WriteMembers(value, w.ReadsOverDefaults(), out, w, Member{"spring", &SoftJointLimitSpring::spring},
                        Member{"damper", &SoftJointLimitSpring::damper});
  }
  // The struct is copied whole; the remap goes unused because neither member is an object
  // reference.
  static void Copy(SoftJointLimitSpring& dst, const SoftJointLimitSpring& src, const RefRemap&) { dst = src; }
};

namespace {
const TypeRegistration<CharacterJoint> registration("CharacterJoint");
// A swing of a full half-turn leaves the swing direction undefined: stay just short of it.
constexpr float kMaxSwing = 179.0f;
}  // namespace

void CharacterJoint::Describe(TypeBuilder<CharacterJoint>& t) {
  t.Base<Joint>()
      .Field("swingAxis", &CharacterJoint::swingAxis)
      .Field("lowTwistLimit", &CharacterJoint::lowTwistLimit)
      .Field("highTwistLimit", &CharacterJoint::highTwistLimit)
      .Field("swing1Limit", &CharacterJoint::swing1Limit)
      .Field("swing2Limit", &CharacterJoint::swing2Limit)
      .Field("twistLimitSpring", &CharacterJoint::twistLimitSpring)
      .Field("swingLimitSpring", &CharacterJoint::swingLimitSpring);
}

JointLayout CharacterJoint::Layout() const {
  JointLayout layout;
  layout.kind = JointLayout::Kind::Cone;
  layout.primaryAxis = axis;
  layout.secondaryAxis = swingAxis;
  const float low = Clamped("lowTwistLimit", lowTwistLimit, -180.0f, 180.0f);
  const float high = Clamped("highTwistLimit", highTwistLimit, -180.0f, 180.0f);
  const float swing1 = Clamped("swing1Limit", swing1Limit, 0.0f, kMaxSwing);
  const float swing2 = Clamped("swing2Limit", swing2Limit, 0.0f, kMaxSwing);
  // Component x is the twist and y and z are the two swings. Twist limits entered in reverse are
  // put in order: low 70 and high -20 give -20 to 70 degrees, about -0.35 to 1.22 radians. Each
  // swing is one half-angle mirrored around zero, so 40 allows -40 to 40.
  layout.angularLower = {glm::radians(std::min(low, high)), -glm::radians(swing1), -glm::radians(swing2)};
  layout.angularUpper = {glm::radians(std::max(low, high)), glm::radians(swing1), glm::radians(swing2)};
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Springs and dampers have a floor of zero but no finite ceiling.
  layout.twistLimitSpring = Clamped("twistLimitSpring.spring", twistLimitSpring.spring, 0.0f, kInfinity);
  layout.twistLimitDamper = Clamped("twistLimitSpring.damper", twistLimitSpring.damper, 0.0f, kInfinity);
  layout.swingLimitSpring = Clamped("swingLimitSpring.spring", swingLimitSpring.spring, 0.0f, kInfinity);
  layout.swingLimitDamper = Clamped("swingLimitSpring.damper", swingLimitSpring.damper, 0.0f, kInfinity);
  return layout;
}

}  // namespace airlift
