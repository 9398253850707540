/*
 * Turns the degree-based settings of a hinge into the radian-based layout the joint builder works
 * from, and reads angle and speed back in degrees. The codecs load, save and copy the three
 * settings structs as nested values of the component's fields. Layout() is called again whenever
 * SyncJoints compares a built joint with its component, so a changed result leads to a rebuild.
 * The two readings come from the live Bullet hinge.
 */
#include "engine/physics/hinge_joint.h"

#include <algorithm>
#include <limits>

#include <glm/gtc/constants.hpp>

#include "engine/physics/joint_settings_codec.h"
#include "engine/physics/native.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

template <>
struct FieldCodec<JointLimits> {
  static bool Read(const nlohmann::json& v, JointLimits& out, FieldReader& r) {
    return ReadMembers(v, r, {{"min", &out.min}, {"max", &out.max}, {"bounciness", &out.bounciness}});
  }
  static bool Write(const JointLimits& value, nlohmann::json& out, FieldWriter& w) {
    return WriteMembers(value, w.ReadsOverDefaults(), out, w, Member{"min", &JointLimits::min},
                        Member{"max", &JointLimits::max}, Member{"bounciness", &JointLimits::bounciness});
  }
  // The struct holds plain numbers and no references, so the remap has nothing to translate.
  static void Copy(JointLimits& dst, const JointLimits& src, const RefRemap&) { dst = src; }
};

template <>
struct FieldCodec<JointMotor> {
  static bool Read(const nlohmann::json& v, JointMotor& out, FieldReader& r) {
    return ReadMembers(v, r,
                       {{"targetVelocity", &out.targetVelocity}, {"force", &out.force}, {"freeSpin", &out.freeSpin}});
  }
  static bool Write(const JointMotor& value, nlohmann::json& out, FieldWriter& w) {
    return WriteMembers(value, w.ReadsOverDefaults(), out, w, Member{"targetVelocity", &JointMotor::targetVelocity},
                        Member{"force", &JointMotor::force}, Member{"freeSpin", &JointMotor::freeSpin});
  }
  static void Copy(JointMotor& dst, const JointMotor& src, const RefRemap&) { dst = src; }
};

template <>
struct FieldCodec<JointSpring> {
  static bool Read(const nlohmann::json& v, JointSpring& out, FieldReader& r) {
    return ReadMembers(v, r,
                       {{"spring", &out.spring}, {"damper", &out.damper}, {"targetPosition", &out.targetPosition}});
  }
  static bool Write(const JointSpring& value, nlohmann::json& out, FieldWriter& w) {
    return WriteMembers(value, w.ReadsOverDefaults(), out, w, Member{"spring", &JointSpring::spring},
                        Member{"damper", &JointSpring::damper},
                        Member{"targetPosition", &JointSpring::targetPosition});
  }
  static void Copy(JointSpring& dst, const JointSpring& src, const RefRemap&) { dst = src; }
};

namespace {
const TypeRegistration<HingeJoint> registration("HingeJoint");
constexpr float kInfinity = std::numeric_limits<float>::infinity();
}  // namespace

void HingeJoint::Describe(TypeBuilder<HingeJoint>& t) {
  t.Base<Joint>()
      .Field("useLimits", &HingeJoint::useLimits)
      .Field("limits", &HingeJoint::limits)
      .Field("useMotor", &HingeJoint::useMotor)
      .Field("motor", &HingeJoint::motor)
      .Field("useSpring", &HingeJoint::useSpring)
      .Field("spring", &HingeJoint::spring);
}

JointLayout HingeJoint::Layout() const {
  JointLayout layout;
  layout.kind = JointLayout::Kind::Hinge;
  layout.primaryAxis = axis;
  layout.useLimits = useLimits;
  // Settings of a switched-off group stay at their defaults in the layout, so editing them neither
  // rebuilds the joint nor logs a range warning.
  if (useLimits) {
    const float lo = Clamped("limits.min", limits.min, -180.0f, 180.0f);
    const float hi = Clamped("limits.max", limits.max, -180.0f, 180.0f);
    // Swapped limits are put in order, since lower above upper would not describe a range: min 30
    // and max -45 give about -0.785 to 0.524 rad.
    layout.lowerAngle = glm::radians(std::min(lo, hi));
    layout.upperAngle = glm::radians(std::max(lo, hi));
    layout.limitBounciness = Clamped("limits.bounciness", limits.bounciness, 0.0f, 1.0f);
  }
  // A free-spinning motor with a target of 0 has nothing to speed up, and left on it would brake
  // the hinge to a stop, so it counts as no motor.
  layout.useMotor = useMotor && !(motor.freeSpin && motor.targetVelocity == 0.0f);
  if (layout.useMotor) {
    layout.motorVelocity = glm::radians(motor.targetVelocity);
    // With no upper bound, only a negative force is changed, to 0. DriveJoints multiplies this
    // torque by the step length to get Bullet's impulse limit.
    layout.motorTorque = Clamped("motor.force", motor.force, 0.0f, kInfinity);
  }
  layout.useSpring = useSpring;
  if (useSpring) {
    layout.springStiffness = Clamped("spring.spring", spring.spring, 0.0f, kInfinity);
    layout.springDamper = Clamped("spring.damper", spring.damper, 0.0f, kInfinity);
    layout.springTarget = glm::radians(Clamped("spring.targetPosition", spring.targetPosition, -180.0f, 180.0f));
  }
  return layout;
}

float HingeJoint::Angle() const {
  const JointNative& n = PhysicsAccess::Native(*this);
  // There is no hinge until the joint is first built, nor after its constraint is destroyed; both
  // read as 0.
  return n.hinge ? glm::degrees(static_cast<float>(n.hinge->getHingeAngle())) : 0.0f;
}

float HingeJoint::Velocity() const {
  const JointNative& n = PhysicsAccess::Native(*this);
  if (!n.hinge) return 0.0f;
  const btRigidBody& a = n.hinge->getRigidBodyA();
  const btRigidBody& b = n.hinge->getRigidBodyB();
  // The builder turned the frame so that Bullet's z, column 2, is the joint's axis. Body A is the
  // joint's own body, so the difference is its turn against the other, and the sign constant gives
  // it the sense DriveJoints uses for the hinge angle.
  const btVector3 axisWorld = a.getWorldTransform().getBasis() * n.hinge->getAFrame().getBasis().getColumn(2);
  return kHingeAngleSign * glm::degrees(static_cast<float>(axisWorld.dot(a.getAngularVelocity() - b.getAngularVelocity())));
}

}  // namespace airlift
