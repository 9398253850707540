#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"

namespace airlift {
class Joint;
class RigidBody;
template <class C>
class TypeBuilder;
}  // namespace airlift
namespace Template::Scripts::Signal {
class SignalBus;
}
class Bot;

// A bot's attachment body: the small body rope ends are pinned to. It keeps itself slow by
// stopping whenever it moves too fast, for as long as it is enabled.
class AttachableObject final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  static constexpr float MaxSpeed = 3.0f;   // m/s
  static constexpr float MaxSpeedX = 1.0f;  // m/s, of the world x component

  // Takes the joint on this object when the scene named none (any kind of joint).
  void OnInit() override;
  void OnStart() override {}

  // Connects `_joint` to `body` (empty: the fixed world).
  void ChangeJointTarget(airlift::RigidBody* body);
  // Destroys the last hinge joint on this object; nothing when there is none.
  void RemoveSecondJoint();
  Bot* ReturnBot() const;
  airlift::RigidBody* ReturnTarget() const;

  void LateUpdate() override;

  static void Describe(airlift::TypeBuilder<AttachableObject>& t);

 private:
  void ResetVelocity();

  airlift::Ref<Bot> _botParent;
  airlift::Ref<airlift::RigidBody> _attachTarget;
  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<airlift::Joint> _joint;
  airlift::Ref<airlift::RigidBody> _rigidbody;
};
