#pragma once

#include <cstdint>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/behaviour.h"

namespace airlift {
template <class C>
class TypeBuilder;
template <class E>
struct EnumNames;
}  // namespace airlift

// Turns its object about one of its local axes every physics step, by 2 atan(t) radians with
// t = step * rotationSpeed clamped to [0, 1] (a quarter turn per step at most).
class Rotor final : public airlift::Behaviour {
 public:
  enum class RotationAxis : int32_t { X = 0, Y = 1, Z = 2 };

  RotationAxis rotorRotationAxis = RotationAxis::Y;
  float rotationSpeed = 0.0f;
  // The step rotation, unnormalised on purpose: interpolating towards r * q at t turns by
  // 2 atan(t). All zero until Awake.
  glm::quat rotationQuaternion{0.0f, 0.0f, 0.0f, 0.0f};

  void FixedUpdate() override;

  static void Describe(airlift::TypeBuilder<Rotor>& t);

 protected:
  void Awake() override;
};

// Marks a rotor blade; no data, no behaviour.
class Blade final : public airlift::Behaviour {};

template <>
struct airlift::EnumNames<Rotor::RotationAxis> {
  static constexpr std::pair<Rotor::RotationAxis, const char*> names[] = {
      {Rotor::RotationAxis::X, "X"}, {Rotor::RotationAxis::Y, "Y"}, {Rotor::RotationAxis::Z, "Z"}};
};
