#include "engine/physics/hinge_joint.h"

#include <glm/gtc/constants.hpp>

#include "engine/physics/native.h"
#include "engine/reflect/type_registry.h"

namespace airlift {

// Hinge settings are written as small objects: "limits": {"min": -30, "max": 30}.
template <>
struct FieldCodec<JointLimits> {
  static bool Read(const nlohmann::json& v, JointLimits& out, FieldReader& r) {
    if (!v.is_object()) {
      r.Error("expected an object {\"min\": degrees, \"max\": degrees}, found " + JsonTypeName(v));
      return false;
    }
    bool ok = true;
    for (const auto& [key, value] : v.items()) {
      FieldPath at(r, key);
      if (key == "min") ok = FieldCodec<float>::Read(value, out.min, r) && ok;
      else if (key == "max") ok = FieldCodec<float>::Read(value, out.max, r) && ok;
      else { r.Error("unknown field (expected min or max)"); ok = false; }
    }
    return ok;
  }
  static void Copy(JointLimits& dst, const JointLimits& src, const RefRemap&) { dst = src; }
};

template <>
struct FieldCodec<JointMotor> {
  static bool Read(const nlohmann::json& v, JointMotor& out, FieldReader& r) {
    if (!v.is_object()) {
      r.Error("expected an object {\"targetVelocity\", \"force\", \"freeSpin\"}, found " + JsonTypeName(v));
      return false;
    }
    bool ok = true;
    for (const auto& [key, value] : v.items()) {
      FieldPath at(r, key);
      if (key == "targetVelocity") ok = FieldCodec<float>::Read(value, out.targetVelocity, r) && ok;
      else if (key == "force") ok = FieldCodec<float>::Read(value, out.force, r) && ok;
      else if (key == "freeSpin") ok = FieldCodec<bool>::Read(value, out.freeSpin, r) && ok;
      else { r.Error("unknown field (expected targetVelocity, force or freeSpin)"); ok = false; }
    }
    return ok;
  }
  static void Copy(JointMotor& dst, const JointMotor& src, const RefRemap&) { dst = src; }
};

namespace {
const TypeRegistration<HingeJoint> registration("HingeJoint");
}  // namespace

void HingeJoint::Describe(TypeBuilder<HingeJoint>& t) {
  t.Base<Joint>()
      .Field("useLimits", &HingeJoint::useLimits)
      .Field("limits", &HingeJoint::limits)
      .Field("useMotor", &HingeJoint::useMotor)
      .Field("motor", &HingeJoint::motor);
}

JointLayout HingeJoint::Layout() const {
  JointLayout layout;
  layout.kind = JointLayout::Kind::Hinge;
  layout.primaryAxis = axis;
  layout.useLimits = useLimits;
  layout.lowerAngle = glm::radians(std::min(limits.min, limits.max));
  layout.upperAngle = glm::radians(std::max(limits.min, limits.max));
  layout.useMotor = useMotor && !(motor.freeSpin && motor.targetVelocity == 0.0f);
  layout.motorVelocity = glm::radians(motor.targetVelocity);
  layout.motorTorque = motor.force;
  return layout;
}

float HingeJoint::Angle() const {
  const JointNative& n = PhysicsAccess::Native(*this);
  auto* hinge = dynamic_cast<btHingeConstraint*>(n.constraint.get());
  return hinge ? glm::degrees(static_cast<float>(hinge->getHingeAngle())) : 0.0f;
}

}  // namespace airlift
