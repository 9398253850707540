#pragma once

#include <memory>
#include <span>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/rope/particle_solver.h"
#include "framework/di/i_inject.h"

namespace airlift {
class ParticleSolver;
struct ParticleContact;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Signal {
class SignalBus;
}

class Attachable;
class RopeHandler;

// The rope's contact reporter, on every rope segment: turns a touching contact
// of one of the rope's particles with the collider of an attachable that is not
// attached yet into OnAttachObject. Ropes are made during play, after the
// scene's injection pass, so it wires itself through the bootstrap one frame
// after it starts; contacts before that fire nothing.
class Rope final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  // m; a contact counts as touching below this gap (compared in double
  // precision).
  static constexpr double TouchDistance = 0.01;

  void OnInit() override;
  void OnStart() override {}
  void Start() override;

  // Fires OnAttachObject for `obj` unless it is attached already or this is not
  // wired yet.
  void Attach(Attachable& obj);
  // Makes the handler it gives its solver for the collision event, ahead of time: a segment
  // made while the level loads does, so that wiring it during play allocates nothing.
  void MakeContactHandler();
  // The solver's collision event.
  void OnContacts(airlift::ParticleSolver& solver, std::span<const airlift::ParticleContact> contacts);

  static void Describe(airlift::TypeBuilder<Rope>& t);

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<RopeHandler> _ropeHandler;

 protected:
  void OnDestroy() override;

 private:
  airlift::Routine InjectNextFrame();
  void Unsubscribe();

  airlift::Ref<airlift::ParticleSolver> _solver;
  int _listener = 0;
  std::shared_ptr<const airlift::ParticleSolver::CollisionHandler> _contactHandler;
};
