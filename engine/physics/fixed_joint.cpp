/*
 * Holds two bodies rigidly: the default layout's equal lower and upper bounds lock every axis, and
 * only the frame's direction is set.
 */
#include "engine/physics/fixed_joint.h"

#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<FixedJoint> registration("FixedJoint");
}  // namespace

void FixedJoint::Describe(TypeBuilder<FixedJoint>& t) { t.Base<Joint>(); }

JointLayout FixedJoint::Layout() const {
  JointLayout layout;  // every axis locked
  layout.primaryAxis = axis;
  return layout;
}

}  // namespace airlift
