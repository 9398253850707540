/*
 * Turns an object step by step: `Awake` picks a step rotation from the chosen axis, and
 * `FixedUpdate` blends a fraction of it into the current rotation.
 */
#include "game/characters/rotor.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "game/feedback/nlerp.h"

static const airlift::TypeRegistration<Rotor> registration("Rotor");
static const airlift::TypeRegistration<Blade> bladeRegistration("Blade");

void Rotor::Describe(airlift::TypeBuilder<Rotor>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("rotorRotationAxis", &Rotor::rotorRotationAxis);
  t.Field("rotationSpeed", &Rotor::rotationSpeed);
}

void Rotor::Awake() {
  // glm::quat takes (w, x, y, z).
  switch (rotorRotationAxis) {
    // Equal w and x make a quarter turn about X once normalised; its length here is the square
    // root of 2.
    case RotationAxis::X: rotationQuaternion = glm::quat(1, 1, 0, 0); break;
    case RotationAxis::Y: rotationQuaternion = glm::quat(1, 0, 1, 0); break;
    case RotationAxis::Z: rotationQuaternion = glm::quat(1, 0, 0, 1); break;
    default: rotationQuaternion = glm::quat(0, 0, 0, 0); break;
  }
}

void Rotor::FixedUpdate() {
  // A step of 0.02 s at speed 10 gives t = 0.2, a turn of about 0.39 rad.
  const float t = std::clamp(GetEngine()->GetTime().FixedDeltaTime() * rotationSpeed, 0.0f, 1.0f);
  // An axis outside X, Y, Z leaves the step rotation zero: nothing to turn by.
  if (t <= 0.0f || rotationQuaternion == glm::quat(0, 0, 0, 0)) return;
  airlift::Transform& transform = GetTransform();
  const glm::quat r = transform.Rotation();
  // Multiplying on the right applies the step in the object's own frame.
  transform.SetRotation(Nlerp(r, r * rotationQuaternion, t));
}
