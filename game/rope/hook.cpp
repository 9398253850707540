/*
 * Fastens and frees a hook by adding or destroying one FixedJoint on the object that carries the
 * hook's body. Attach changes flag and joint together, while DestroyJoint takes only the joint.
 */
#include "game/rope/hook.h"

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"

static const airlift::TypeRegistration<Hook> registration("Hook");

void Hook::Describe(airlift::TypeBuilder<Hook>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_wasAttached", &Hook::_wasAttached);
}

airlift::RigidBody* Hook::Body() const { return Owner().GetComponentInParent<airlift::RigidBody>(); }

airlift::SceneObject* Hook::JointObject() const {
  airlift::RigidBody* body = Body();
  return body ? &body->Owner() : &Owner();
}

airlift::FixedJoint* Hook::Joint() const {
  // The look-up skips a joint on its way out, and builds no list.
  return JointObject()->GetComponent<airlift::FixedJoint>();
}

void Hook::Attach(bool value) {
  _wasAttached = value;
  if (value) {
    // A repeated Attach(true) keeps the joint it finds, and with it the body already tied.
    if (!Joint()) JointObject()->AddComponent<airlift::FixedJoint>();
  } else {
    DestroyJoint();
  }
}

void Hook::DestroyJoint() {
  if (airlift::FixedJoint* joint = Joint()) {
    // Cleared before the destruction, so a joint on its way out ties nothing.
    joint->connectedBody.Reset(nullptr);
    GetScene()->Destroy(*joint);
  }
}
