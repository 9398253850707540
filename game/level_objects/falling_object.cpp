/*
 * Waits for the finish signal and answers it with a single rotation tween. The signal's contents
 * are ignored, so a win and a loss tip the object alike.
 */
#include "game/level_objects/falling_object.h"

#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "engine/tween/tweens.h"
#include "framework/signal/signal_bus.h"
#include "game/flow/game_controller.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<FallingObject> registration("FallingObject");

void FallingObject::Describe(airlift::TypeBuilder<FallingObject>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_gameController", &FallingObject::_gameController);
  t.In("_signalBus", &FallingObject::_signalBus);
  t.Field("_fallingAxis", &FallingObject::_fallingAxis);
  t.Field("_fallingTimeInSeconds", &FallingObject::_fallingTimeInSeconds);
  t.Field("_angle", &FallingObject::_angle);
}

void FallingObject::OnStart() {
  if (_signalBus) _signalBus->Sub<Structs::OnFinishGame>(*this, &FallingObject::OnFinishGame);
}

void FallingObject::OnFinishGame(Structs::OnFinishGame) {
  // The axis is scaled by the angle to give the target: the defaults (1, 0, 0) and 90 make (90, 0,
  // 0), reached in one second.
  airlift::Tweens::RotateEuler(GetTransform(), _fallingAxis * _angle, _fallingTimeInSeconds)
      .SetEase(airlift::Ease::InCubic);
}
