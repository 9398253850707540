/*
 * Checks how the surface values of two materials merge into one, whichever order the pair comes
 * in, and what stands in when a material is null.
 */
#include <gtest/gtest.h>

#include "engine/physics/physics_material.h"

namespace airlift {
namespace {

using C = PhysicsMaterialCombine;

TEST(PhysicsMaterialCombineTest, StrongerRuleWinsAndNullIsTheDefault) {
  struct Case {
    float a;
    C ruleA;
    float b;
    C ruleB;
    float expected;
  };
  // The values tell the rules apart: for 0.2 and 0.6, averaging gives 0.4, the minimum 0.2, the
  // product 0.12 and the maximum 0.6. So 0.12 in the third row shows Multiply beating Average.
  const Case cases[] = {
      {0.2f, C::Average, 0.6f, C::Average, 0.4f},   {0.2f, C::Minimum, 0.6f, C::Average, 0.2f},
      {0.2f, C::Average, 0.6f, C::Multiply, 0.12f}, {0.2f, C::Maximum, 0.6f, C::Minimum, 0.6f},
      {0.2f, C::Multiply, 0.6f, C::Maximum, 0.6f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(PhysicsMaterial::Combine(c.a, c.ruleA, c.b, c.ruleB), c.expected);
    EXPECT_FLOAT_EQ(PhysicsMaterial::Combine(c.b, c.ruleB, c.a, c.ruleA), c.expected);  // symmetric
  }
  PhysicsMaterial ice;
  ice.friction = 0;
  ice.frictionCombine = C::Minimum;
  EXPECT_FLOAT_EQ(PhysicsMaterial::CombinedFriction(nullptr, nullptr), PhysicsMaterial::kDefaultFriction);
  EXPECT_FLOAT_EQ(PhysicsMaterial::CombinedBounciness(nullptr, nullptr), PhysicsMaterial::kDefaultBounciness);
  EXPECT_FLOAT_EQ(PhysicsMaterial::CombinedFriction(&ice, nullptr), 0.0f);
}

}  // namespace
}  // namespace airlift
