#pragma once

#include <utility>

#include "engine/reflect/data_asset.h"

namespace airlift {

template <class C>
class TypeBuilder;

// How the values of two touching colliders combine. When the two sides ask for different
// rules the stronger one wins: Maximum, then Multiply, then Minimum, then Average.
enum class PhysicsMaterialCombine { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

// Surface of a collider: a data asset ("materials/ice.json") shared by every collider that
// names it, or an object built in code and shared the same way. A collider without one
// uses the defaults below.
class PhysicsMaterial : public DataAsset {
 public:
  static constexpr float kDefaultFriction = 0.6f;
  static constexpr float kDefaultBounciness = 0.0f;

  float friction = kDefaultFriction;      // Coulomb coefficient, >= 0
  float bounciness = kDefaultBounciness;  // restitution, 0 (dead) to 1 (elastic)
  PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
  PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;

  // The friction and restitution of a contact between surfaces `a` and `b` (null: the
  // default surface).
  static float CombinedFriction(const PhysicsMaterial* a, const PhysicsMaterial* b);
  static float CombinedBounciness(const PhysicsMaterial* a, const PhysicsMaterial* b);
  static float Combine(float a, PhysicsMaterialCombine ruleA, float b, PhysicsMaterialCombine ruleB);

  static void Describe(TypeBuilder<PhysicsMaterial>& t);
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<PhysicsMaterialCombine> {
  static constexpr std::pair<PhysicsMaterialCombine, const char*> names[] = {
      {PhysicsMaterialCombine::Average, "Average"},
      {PhysicsMaterialCombine::Minimum, "Minimum"},
      {PhysicsMaterialCombine::Multiply, "Multiply"},
      {PhysicsMaterialCombine::Maximum, "Maximum"}};
};

}  // namespace airlift
