/*
 * Connects joint components to the physics service and gives concrete joints their shared tools.
 * Enabling registers the joint with the scene's Physics, which then builds the constraint from
 * Layout(); disabling or destroying unregisters it. The load readings come from native state
 * filled by the simulation.
 */
#include "engine/physics/joint.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/native.h"
#include "engine/physics/physics.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<Joint> registration("Joint");
}  // namespace

void Joint::Describe(TypeBuilder<Joint>& t) {
  t.Base<Component>()
      .Field("connectedBody", &Joint::connectedBody)
      .Field("anchor", &Joint::anchor)
      .Field("axis", &Joint::axis)
      .Field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor)
      .Field("connectedAnchor", &Joint::connectedAnchor)
      .Field("breakForce", &Joint::breakForce)
      .Field("breakTorque", &Joint::breakTorque)
      .Field("enableCollision", &Joint::enableCollision)
      .Field("solverIterations", &Joint::solverIterations);
}

Joint::Joint() : _native(std::make_unique<JointNative>()) {}

Joint::~Joint() {
  if (_physics) _physics->Unregister(*this);
}

void Joint::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<Physics>().Register(*this);
}

void Joint::OnDisable() {
  if (_physics) _physics->Unregister(*this);
}

RigidBody* Joint::Body() const {
  RigidBody* body = Owner().GetComponent<RigidBody>();
  return body && body->IsLive() ? body : nullptr;
}

float Joint::Clamped(const char* field, float value, float lo, float hi) const {
  const float clamped = std::clamp(value, lo, hi);
  if (clamped == value) return value;
  // Layout() runs repeatedly, so each field and value pair is logged once: -200 for a minimum of
  // -180 warns once, and a change to -210 warns again.
  const std::pair<const char*, float> key(field, value);
  if (std::find(_reported.begin(), _reported.end(), key) == _reported.end()) {
    _reported.push_back(key);
    Log::Warning(Name() + ": " + field + " " + std::to_string(value) + " is outside [" + std::to_string(lo) + ", " +
                 std::to_string(hi) + "]; " + std::to_string(clamped) + " is used");
  }
  return clamped;
}

glm::vec3 Joint::CurrentForce() const {
  return _native->constraint ? ToGlm(_native->feedback.m_appliedForceBodyA) : glm::vec3(0.0f);
}

// CheckJointBreaks computes this after a step, because Bullet's own feedback torque is about the
// centre of mass. It stays readable after a break, as the constraint object is kept.
glm::vec3 Joint::CurrentTorque() const { return _native->constraint ? _native->torqueAtAnchor : glm::vec3(0.0f); }

}  // namespace airlift
