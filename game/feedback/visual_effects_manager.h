#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"
#include "game/flow/tuning.h"

namespace airlift {
class ParticleEffect;
template <class C>
class TypeBuilder;
}  // namespace airlift
namespace Template::Scripts::Signal {
class SignalBus;
}

// Plays the end-of-level particle effect once the explosion delay after the end of the level
// has passed, optionally with a random start lifetime per particle.
class VisualEffectsManager final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  void OnInit() override {}
  void OnStart() override;

  static void Describe(airlift::TypeBuilder<VisualEffectsManager>& t);

 private:
  void EnableVFX(Template::Scripts::Signal::Structs::OnFinishGame obj);

  float _maxLifetime = 1.0f;  // s
  bool _changeLifetime = false;
  GameControllerRef _gameController;
  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<airlift::ParticleEffect> _particleSystem;
};
