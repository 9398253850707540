/*
 * Registers the surface material type with the reflection system and works out the friction and
 * restitution of a contact. The two Combined functions put the defaults in for a null side, then
 * pass both values and both rules to Combine, which settles on one rule and applies it.
 */
#include "engine/physics/physics_material.h"

#include <algorithm>

#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<PhysicsMaterial> registration("PhysicsMaterial");
}  // namespace

void PhysicsMaterial::Describe(TypeBuilder<PhysicsMaterial>& t) {
  t.Field("friction", &PhysicsMaterial::friction)
      .Field("bounciness", &PhysicsMaterial::bounciness)
      .Field("frictionCombine", &PhysicsMaterial::frictionCombine)
      .Field("bounceCombine", &PhysicsMaterial::bounceCombine);
}

float PhysicsMaterial::Combine(float a, PhysicsMaterialCombine ruleA, float b, PhysicsMaterialCombine ruleB) {
  // The enumerators are numbered by strength, so the larger one wins and swapping the sides
  // changes nothing; renumbering them would alter contacts. For 0.2 with Minimum and 0.6 with
  // Multiply, Multiply wins and gives 0.12.
  switch (std::max(ruleA, ruleB)) {
    case PhysicsMaterialCombine::Minimum: return std::min(a, b);
    case PhysicsMaterialCombine::Multiply: return a * b;
    case PhysicsMaterialCombine::Maximum: return std::max(a, b);
    case PhysicsMaterialCombine::Average: break;
  }
  return 0.5f * (a + b);
}

float PhysicsMaterial::CombinedFriction(const PhysicsMaterial* a, const PhysicsMaterial* b) {
  return Combine(a ? a->friction : kDefaultFriction, a ? a->frictionCombine : PhysicsMaterialCombine::Average,
                 b ? b->friction : kDefaultFriction, b ? b->frictionCombine : PhysicsMaterialCombine::Average);
}

float PhysicsMaterial::CombinedBounciness(const PhysicsMaterial* a, const PhysicsMaterial* b) {
  return Combine(a ? a->bounciness : kDefaultBounciness, a ? a->bounceCombine : PhysicsMaterialCombine::Average,
                 b ? b->bounciness : kDefaultBounciness, b ? b->bounceCombine : PhysicsMaterialCombine::Average);
}

}  // namespace airlift
