/*
 * Turns the joint's motion modes and limits into the lower and upper ranges of a JointLayout.
 * Layout() first clamps the limits and converts the angles to radians; SetAxis() then decides for
 * each axis whether its limit counts at all. Limits are clamped whatever the mode, so an
 * out-of-range value is caught even on a free or locked axis.
 */
#include "engine/physics/configurable_joint.h"

#include <algorithm>
#include <limits>

#include <glm/gtc/constants.hpp>

#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<ConfigurableJoint> registration("ConfigurableJoint");

// Fills one axis: locked is [0, 0], free is an empty range (lower > upper).
void SetAxis(ConfigurableJointMotion motion, float lower, float upper, float& outLower, float& outUpper) {
  switch (motion) {
    case ConfigurableJointMotion::Locked: outLower = outUpper = 0.0f; return;
    // Sorted, because a swapped pair would otherwise read as an empty range and free the axis:
    // limits of 30 and -10 become [-10, 30].
    case ConfigurableJointMotion::Limited: outLower = std::min(lower, upper); outUpper = std::max(lower, upper); return;
    case ConfigurableJointMotion::Free: outLower = 1.0f; outUpper = -1.0f; return;
  }
}
}  // namespace

void ConfigurableJoint::Describe(TypeBuilder<ConfigurableJoint>& t) {
  t.Base<Joint>()
      .Field("secondaryAxis", &ConfigurableJoint::secondaryAxis)
      .Field("xMotion", &ConfigurableJoint::xMotion)
      .Field("yMotion", &ConfigurableJoint::yMotion)
      .Field("zMotion", &ConfigurableJoint::zMotion)
      .Field("angularXMotion", &ConfigurableJoint::angularXMotion)
      .Field("angularYMotion", &ConfigurableJoint::angularYMotion)
      .Field("angularZMotion", &ConfigurableJoint::angularZMotion)
      .Field("linearLimit", &ConfigurableJoint::linearLimit)
      .Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit)
      .Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit)
      .Field("angularYLimit", &ConfigurableJoint::angularYLimit)
      .Field("angularZLimit", &ConfigurableJoint::angularZLimit);
}

JointLayout ConfigurableJoint::Layout() const {
  JointLayout layout;
  layout.primaryAxis = axis;
  layout.secondaryAxis = secondaryAxis;
  // One distance serves all three linear axes, symmetric about zero: 2 gives [-2, 2] on each
  // limited axis. A negative value becomes 0, which holds a limited axis as if locked.
  const float l = Clamped("linearLimit", linearLimit, 0.0f, std::numeric_limits<float>::infinity());
  SetAxis(xMotion, -l, l, layout.linearLower.x, layout.linearUpper.x);
  SetAxis(yMotion, -l, l, layout.linearLower.y, layout.linearUpper.y);
  SetAxis(zMotion, -l, l, layout.linearLower.z, layout.linearUpper.z);
  // The solver's Euler decomposition is singular at a right angle about the middle axis.
  const float ay = glm::radians(Clamped("angularYLimit", angularYLimit, 0.0f, 89.0f));
  const float az = glm::radians(Clamped("angularZLimit", angularZLimit, 0.0f, 180.0f));
  // The two twist ends are clamped separately and may still be in the wrong order here; SetAxis()
  // sorts them.
  const float lowX = glm::radians(Clamped("lowAngularXLimit", lowAngularXLimit, -180.0f, 180.0f));
  const float highX = glm::radians(Clamped("highAngularXLimit", highAngularXLimit, -180.0f, 180.0f));
  SetAxis(angularXMotion, lowX, highX, layout.angularLower.x, layout.angularUpper.x);
  SetAxis(angularYMotion, -ay, ay, layout.angularLower.y, layout.angularUpper.y);
  SetAxis(angularZMotion, -az, az, layout.angularLower.z, layout.angularUpper.z);
  return layout;
}

}  // namespace airlift
