#include "engine/physics/joint.h"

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
      .Field("enableCollision", &Joint::enableCollision);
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

glm::vec3 Joint::CurrentForce() const {
  return _native->constraint ? ToGlm(_native->feedback.m_appliedForceBodyA) : glm::vec3(0.0f);
}

glm::vec3 Joint::CurrentTorque() const {
  return _native->constraint ? ToGlm(_native->feedback.m_appliedTorqueBodyA) : glm::vec3(0.0f);
}

}  // namespace airlift
