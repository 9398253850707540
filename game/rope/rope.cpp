/*
 * Passes rope contacts on to the game as signals. A frame after Start the bootstrap fills in the
 * dependencies; OnInit then registers a shared handler with the solver above this object. Each
 * batch of contacts goes through OnContacts, which drops those too far apart or without an
 * attachable, and Attach fires the signal for the rest.
 */
#include "game/rope/rope.h"

#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/collider_registry.h"
#include "engine/rope/particle_contact.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_collider.h"
#include "framework/di/mono_di.h"
#include "framework/signal/signal_bus.h"
#include "game/characters/attachable.h"
#include "game/rope/rope_handler.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<Rope> registration("Rope");

void Rope::Describe(airlift::TypeBuilder<Rope>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signalBus", &Rope::_signalBus);
  t.In("_ropeHandler", &Rope::_ropeHandler);
}

void Rope::Start() { StartRoutine(InjectNextFrame()); }

airlift::Routine Rope::InjectNextFrame() {
  co_await airlift::NextFrame{};
  if (auto& bootstrap = Template::Scripts::DI::MonoDI::Instance) bootstrap->FixDependencies(*this);
}

void Rope::OnInit() {
  // A second OnInit would otherwise leave the earlier listener registered and report each contact
  // twice.
  Unsubscribe();
  _solver = Owner().GetComponentInParent<airlift::ParticleSolver>();
  if (!_solver) return;
  if (!_contactHandler) MakeContactHandler();
  _listener = _solver->AddCollisionListener(_contactHandler);
}

void Rope::MakeContactHandler() {
  // The handler is shared with the solver, so it holds a Ref to test instead of a bare this.
  airlift::Ref<Rope> self(this);
  _contactHandler = std::make_shared<const airlift::ParticleSolver::CollisionHandler>(
      [self](airlift::ParticleSolver& solver, std::span<const airlift::ParticleContact> contacts) {
        if (self) self->OnContacts(solver, contacts);
      });
}

void Rope::OnContacts(airlift::ParticleSolver&, std::span<const airlift::ParticleContact> contacts) {
  const airlift::ColliderRegistry& registry = airlift::ColliderRegistry::Instance();
  for (const airlift::ParticleContact& contact : contacts) {
    // The precision matters at the edge: 0.01f widens to about 0.0099999998 and still counts as
    // touching, which a float comparison would reject. Overlaps, with a negative distance, count
    // too.
    if (static_cast<double>(contact.distance) >= TouchDistance) continue;
    const airlift::RopeCollider* owner = registry.Owner(contact.collider);
    if (!owner) continue;
    // A character's colliders sit on its bones, below the object that carries
    // its Attachable.
    Attachable* attachable = owner->Owner().GetComponentInParent<Attachable>();
    if (!attachable || attachable->IsDestroying()) continue;
    Attach(*attachable);
    // Dispatch may have destroyed this reporter (its rope fastened a bot).
    if (IsDestroying()) return;
  }
}

void Rope::Attach(Attachable& obj) {
  if (!_signalBus || obj.IsAttached()) return;
  _signalBus->Fire(Structs::OnAttachObject{airlift::Ref<Attachable>(&obj)});
}

void Rope::Unsubscribe() {
  // Id 0 stands for no subscription, so calling this twice, or before OnInit, does nothing.
  if (_solver && _listener != 0) _solver->RemoveCollisionListener(_listener);
  _listener = 0;
}

void Rope::OnDestroy() { Unsubscribe(); }
