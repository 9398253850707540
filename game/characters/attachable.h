#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"
#include "game/flow/i_attachable.h"
#include "game/flow/tuning.h"

namespace airlift {
class RigidBody;
template <class C>
class TypeBuilder;
}  // namespace airlift
namespace Template::Scripts::Signal {
class SignalBus;
}

// Base of everything the thrown rope can fasten: whether it is attached already, whether it is
// a bot, and the end-of-level reaction each kind decides for itself.
class Attachable : public airlift::Behaviour, public Template::Scripts::DI::IInject, public IAttachable {
 public:
  bool IsAttached() const override { return _isAttached; }
  void SetIsAttached(bool value) override { _isAttached = value; }
  bool IsBot() const { return _isBot; }
  void SetIsBot(bool value) { _isBot = value; }

  void OnInit() override;
  // Runs the subclass's start, then subscribes OnFinish to the end of the level.
  void OnStart() override;
  // Nothing here: each kind decides.
  virtual void OnFinish(Template::Scripts::Signal::Structs::OnFinishGame obj);

  static void Describe(airlift::TypeBuilder<Attachable>& t);

 protected:
  Attachable() = default;
  virtual void OnInitFunction() {}
  virtual void OnStartFunction() {}

  GameControllerRef _gameController;
  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<airlift::RigidBody> _rigidbody;

 private:
  // Calls the virtual OnFinish, so a subscription names one method whatever the kind.
  void FinishSignal(Template::Scripts::Signal::Structs::OnFinishGame obj) { OnFinish(obj); }

  bool _isAttached = false;
  bool _isBot = false;
};
