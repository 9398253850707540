#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"

namespace airlift {
class Collider;
struct Collision;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Signal {
class SignalBus;
}

class GameController;
class RopeHandler;

// On the handle, the rope's throwable end: touching the helicopter ends a level
// whose rope starts at a bot; entering a free hook's trigger starts the hook
// grab. Destroyed with its object when the level ends.
class Handle final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  void OnInit() override {}
  void OnStart() override;

  void OnCollisionEnter(const airlift::Collision& collision) override;
  void OnTriggerEnter(airlift::Collider& other) override;

  static void Describe(airlift::TypeBuilder<Handle>& t);

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<GameController> _gameController;
  airlift::Ref<RopeHandler> _ropeHandler;

 private:
  void OnFinishGame(Template::Scripts::Signal::Structs::OnFinishGame signal);
  bool _finished = false;
};
