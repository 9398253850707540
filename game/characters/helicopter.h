#pragma once

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/tween/tween.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"
#include "game/flow/tuning.h"

namespace airlift {
class SceneObject;
template <class C>
class TypeBuilder;
}  // namespace airlift
namespace Template::Scripts::Signal {
class SignalBus;
}

// The level's helicopter: bobs about its starting position while the level is played; when it
// ends, turns to its departure attitude and, 3 s later, flies off along `_flyDirection` with a
// speed that ramps up to the tuning's HeliSpeed. Whatever hangs on its ropes goes with it.
class Helicopter final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  static constexpr const char* HeliTag = "Heli";
  static constexpr float StartDelay = 0.15f;     // s
  static constexpr float BobStep = 2.0f;         // s, of each bobbing tween and wait
  static constexpr float DepartureDelay = 3.0f;  // s after the end of the level

  bool CanFly() const { return _canFly; }
  float FlySpeed() const { return _flySpeed; }
  const glm::vec3& FlyDirection() const { return _flyDirection; }
  airlift::SceneObject* ReturnHeliBody() const { return _heli.Get(); }

  void OnInit() override;
  void OnStart() override;
  void FixedUpdate() override;

  static void Describe(airlift::TypeBuilder<Helicopter>& t);

 private:
  void OnFinishGame(Template::Scripts::Signal::Structs::OnFinishGame obj);
  airlift::Routine Bobbing();
  airlift::Routine SpeedRamp();

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  GameControllerRef _gameController;
  glm::vec3 _flyDirection{0.0f, 1.0f, 0.0f};
  glm::vec3 _maximumBlend{0.0f};
  glm::vec3 _finalRotation{0.0f};
  float _rotationTime = 1.0f;       // s
  float _accelerationSpeed = 5.0f;  // m/s per s
  airlift::Ref<airlift::SceneObject> _heli;
  float _flySpeed = 0.0f;
  bool _canFly = false;
  glm::vec3 _initialPosition{0.0f};
  airlift::Tween _bob;  // the bobbing tween started last
};
