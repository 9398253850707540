/*
 * Turns the engine's start-up callbacks into hooks for subclasses and routes the end-of-level
 * signal to the virtual OnFinish.
 */
#include "game/characters/attachable.h"

#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "framework/signal/signal_bus.h"
#include "game/flow/game_controller.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<Attachable> registration("Attachable");

void Attachable::Describe(airlift::TypeBuilder<Attachable>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_gameController", &Attachable::_gameController);
  t.In("_signalBus", &Attachable::_signalBus);
  t.Get("_rigidbody", &Attachable::_rigidbody);
}

void Attachable::OnInit() { OnInitFunction(); }

void Attachable::OnStart() {
  OnStartFunction();
  // The subclass hook has already run, so its set-up precedes the subscription; without a bus
  // nothing is subscribed.
  if (_signalBus) _signalBus->Sub<Structs::OnFinishGame>(*this, &Attachable::FinishSignal);
}

void Attachable::OnFinish(Structs::OnFinishGame) {}
