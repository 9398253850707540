#include "game/characters/connect_via_joint_on_finish.h"

#include "engine/core/scene_object.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"

static const airlift::TypeRegistration<ConnectViaJointOnFinish> registration("ConnectViaJointOnFinish");

void ConnectViaJointOnFinish::Describe(airlift::TypeBuilder<ConnectViaJointOnFinish>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_rigidbodyToConnect", &ConnectViaJointOnFinish::_rigidbodyToConnect);
}

void ConnectViaJointOnFinish::Start() { _joint = airlift::Ref<airlift::Joint>(Owner().GetComponent<airlift::Joint>()); }

void ConnectViaJointOnFinish::AttachRigidbodyToJoint() {
  // Called before this component's first frame (a drop in the frame the level ends): take the
  // joint now.
  if (!_joint) _joint = airlift::Ref<airlift::Joint>(Owner().GetComponent<airlift::Joint>());
  if (_joint) _joint->connectedBody = _rigidbodyToConnect;
}
