#pragma once

#include "engine/core/behaviour.h"
#include "framework/di/i_inject.h"

namespace Template::Scripts::Signal {
class SignalBus;
}

namespace airlift {
template <class C>
class TypeBuilder;
}

// The start-up demo's heart: after injection it pulses the level-play signal every `interval`
// seconds, `pulses` times, then announces the end; its object swells and settles with each
// pulse. It stands in for a level until the game's scenes exist.
class DemoBeacon final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  float interval = 0.5f;
  int pulses = 4;

  void OnInit() override {}
  void OnStart() override;

  static void Describe(airlift::TypeBuilder<DemoBeacon>& t);

 private:
  airlift::Routine Pulse();

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
};
