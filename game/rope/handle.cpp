#include "game/rope/handle.h"

#include <glm/glm.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/reflect/type_registry.h"
#include "framework/signal/signal_bus.h"
#include "game/characters/helicopter.h"
#include "game/feedback/haptic_handler.h"
#include "game/flow/game_controller.h"
#include "game/rope/hook.h"
#include "game/rope/input_system.h"
#include "game/rope/rope_handler.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<Handle> registration("Handle");

void Handle::Describe(airlift::TypeBuilder<Handle>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signalBus", &Handle::_signalBus);
  t.In("_gameController", &Handle::_gameController);
  t.In("_ropeHandler", &Handle::_ropeHandler);
}

void Handle::OnStart() {
  if (_signalBus) _signalBus->Sub<Structs::OnFinishGame>(*this, &Handle::OnFinishGame);
}

void Handle::OnFinishGame(Structs::OnFinishGame) {
  _finished = true;
  GetScene()->Destroy(Owner());
}

void Handle::OnCollisionEnter(const airlift::Collision& collision) {
  if (!_signalBus || !_gameController || _gameController->CreateRopeFromHeli() || _finished) return;
  if (!collision.sceneObject) return;
  // The helicopter's colliders sit on its body, below the object that carries
  // the Helicopter.
  Helicopter* heli = collision.sceneObject->GetComponentInParent<Helicopter>();
  if (!heli) return;
  // A handle at rest in a hand that brushes the helicopter has not been thrown
  // at it.
  if (_ropeHandler) {
    if (auto* input = _ropeHandler->Owner().GetComponent<InputSystem>(); input && input->CanShoot()) return;
  }
  _signalBus->Fire(Structs::OnFinishGame{airlift::Ref<Helicopter>(heli), _gameController->AreAttachedAllBots(), 0});
  HapticHandler::SmallHaptic(GetEngine());
}

void Handle::OnTriggerEnter(airlift::Collider& other) {
  Hook* hook = other.Owner().GetComponent<Hook>();
  if (!hook || hook->_wasAttached || !_ropeHandler) return;
  // The hand-reach sphere on the handle's first child is part of the handle's
  // body and meets triggers metres away: only the ball itself entering the hook
  // counts.
  const airlift::Collider* ball = Owner().GetComponent<airlift::Collider>();
  if (!ball) return;
  glm::vec3 ballLow, ballHigh, hookLow, hookHigh;
  ball->WorldBounds(ballLow, ballHigh);
  other.WorldBounds(hookLow, hookHigh);
  if (glm::any(glm::lessThan(ballHigh, hookLow)) || glm::any(glm::lessThan(hookHigh, ballLow))) return;
  // Only a thrown handle is caught; one held in a hand that passes a hook stays
  // there.
  if (auto* input = _ropeHandler->Owner().GetComponent<InputSystem>(); input && input->CanShoot()) return;
  _ropeHandler->StartAttachToHook(*hook);
}
