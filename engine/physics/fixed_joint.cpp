#include "engine/physics/fixed_joint.h"

#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<FixedJoint> registration("FixedJoint");
}  // namespace

void FixedJoint::Describe(TypeBuilder<FixedJoint>& t) { t.Base<Joint>(); }

JointSpec FixedJoint::Spec() const {
  JointSpec spec;  // every axis locked
  spec.primaryAxis = axis;
  return spec;
}

}  // namespace airlift
