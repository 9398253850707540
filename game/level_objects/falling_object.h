#pragma once

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"
#include "game/flow/tuning.h"

namespace airlift {
template <class C>
class TypeBuilder;
}
namespace Template::Scripts::Signal {
class SignalBus;
}

// Tips its object over to the world Euler angles `_fallingAxis` * `_angle` as soon as the
// level ends, slowly at first (in-cubic), whatever its rotation was.
class FallingObject final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  void OnInit() override {}
  void OnStart() override;

  static void Describe(airlift::TypeBuilder<FallingObject>& t);

 private:
  void OnFinishGame(Template::Scripts::Signal::Structs::OnFinishGame obj);

  GameControllerRef _gameController;
  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  glm::vec3 _fallingAxis{1.0f, 0.0f, 0.0f};
  float _fallingTimeInSeconds = 1.0f;
  float _angle = 90.0f;  // degrees
};
