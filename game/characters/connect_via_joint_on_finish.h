#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {
class Joint;
class RigidBody;
template <class C>
class TypeBuilder;
}  // namespace airlift

// Sits in a bot's hierarchy on an object with a joint; when the bot is freed or drops at the
// end of the level, the joint is connected to the body chosen in the scene.
class ConnectViaJointOnFinish final : public airlift::Behaviour {
 public:
  // Connects the joint to `_rigidbodyToConnect`; unset, the joint holds to the fixed world.
  void AttachRigidbodyToJoint();
  airlift::Joint* ReturnJoint() const { return _joint.Get(); }

  void Start() override;

  static void Describe(airlift::TypeBuilder<ConnectViaJointOnFinish>& t);

 private:
  airlift::Ref<airlift::Joint> _joint;
  airlift::Ref<airlift::RigidBody> _rigidbodyToConnect;
};
