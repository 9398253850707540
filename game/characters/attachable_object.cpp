/*
 * Holds the joint and body that a rope end works with, and checks the body's speed in every
 * LateUpdate. Other code can point the joint at another body, remove a hinge, or ask for the bot
 * and target set in the scene.
 */
#include "game/characters/attachable_object.h"

#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "framework/signal/signal_bus.h"
#include "game/characters/bot.h"

static const airlift::TypeRegistration<AttachableObject> registration("AttachableObject");

void AttachableObject::Describe(airlift::TypeBuilder<AttachableObject>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_botParent", &AttachableObject::_botParent);
  t.Field("_attachTarget", &AttachableObject::_attachTarget);
  t.In("_signalBus", &AttachableObject::_signalBus);
  t.Field("_joint", &AttachableObject::_joint);
  t.Get("_rigidbody", &AttachableObject::_rigidbody);
  t.Method("RemoveSecondJoint", &AttachableObject::RemoveSecondJoint);
}

void AttachableObject::OnInit() {
  if (!_joint) _joint = airlift::Ref<airlift::Joint>(Owner().GetComponent<airlift::Joint>());
}

void AttachableObject::ChangeJointTarget(airlift::RigidBody* body) {
  if (_joint) _joint->connectedBody = airlift::Ref<airlift::RigidBody>(body);
}

void AttachableObject::RemoveSecondJoint() {
  const std::vector<airlift::HingeJoint*> hinges = Owner().GetComponents<airlift::HingeJoint>();
  // With two hinges this is the second one; with a single hinge, that one goes.
  if (!hinges.empty()) airlift::Destroy(hinges.back());
}

Bot* AttachableObject::ReturnBot() const { return _botParent.Get(); }
airlift::RigidBody* AttachableObject::ReturnTarget() const { return _attachTarget.Get(); }

// Uses _rigidbody unchecked: LateUpdate, its only caller here, has tested it.
void AttachableObject::ResetVelocity() {
  _rigidbody->SetVelocity(glm::vec3(0.0f));
  _rigidbody->SetAngularVelocity(glm::vec3(0.0f));
}

void AttachableObject::LateUpdate() {
  if (!_rigidbody) return;
  const glm::vec3 v = _rigidbody->Velocity();
  // Two limits apply: (1.5, 0, 0) is stopped by the x limit although its length is under 3, while
  // (0, 2.5, 0) passes both.
  if (glm::length(v) > MaxSpeed || std::abs(v.x) > MaxSpeedX) ResetVelocity();
}
