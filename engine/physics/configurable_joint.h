#pragma once

#include <utility>

#include "engine/physics/joint.h"

namespace airlift {

enum class ConfigurableJointMotion { Locked = 0, Limited = 1, Free = 2 };

// Each of the six relative motions locked, limited or free, in the frame of `axis` (x) and
// `secondaryAxis` (y). Limited linear axes move within +-linearLimit (m) each; limited angular
// ones within [lowAngularXLimit, highAngularXLimit] and +-angularYLimit, +-angularZLimit
// (degrees; angularYLimit within [0, 89], the others within a half-turn; values outside are
// clamped with a log line).
class ConfigurableJoint final : public Joint {
 public:
  glm::vec3 secondaryAxis{0.0f, 1.0f, 0.0f};
  ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
  float linearLimit = 0.0f;
  float lowAngularXLimit = 0.0f;
  float highAngularXLimit = 0.0f;
  float angularYLimit = 0.0f;
  float angularZLimit = 0.0f;

  JointLayout Layout() const override;
  static void Describe(TypeBuilder<ConfigurableJoint>& t);
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<ConfigurableJointMotion> {
  static constexpr std::pair<ConfigurableJointMotion, const char*> names[] = {
      {ConfigurableJointMotion::Locked, "Locked"},
      {ConfigurableJointMotion::Limited, "Limited"},
      {ConfigurableJointMotion::Free, "Free"}};
};

}  // namespace airlift
