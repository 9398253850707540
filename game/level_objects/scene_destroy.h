#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"
#include "game/flow/tuning.h"

namespace airlift {
class RigidBody;
template <class C>
class TypeBuilder;
}  // namespace airlift
namespace Template::Scripts::Signal {
class SignalBus;
}

// Holds its direct children frozen during play and lets them all drop, with a one-second
// buzz, once the explosion delay after the end of the level has passed. At the end of the
// level every collider of the scene loses its physics material.
class SceneDestroy final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  const std::vector<airlift::Ref<airlift::RigidBody>>& ObjectsToExplode() const { return _objectsToExplode; }

  void OnInit() override {}
  void OnStart() override;

  static void Describe(airlift::TypeBuilder<SceneDestroy>& t);

 private:
  void OnFinishGame(Template::Scripts::Signal::Structs::OnFinishGame obj);
  void Release();

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  GameControllerRef _gameController;
  float _objectsDrag = 0.0f;  // 1/s, given at release
  std::vector<airlift::Ref<airlift::RigidBody>> _objectsToExplode;
  float _timeToWaitBeforeExplosion = 0.0f;  // s
  float _objectsMass = 0.0f;                // kg; 0 (no tuning) keeps each body's own mass
};
