/*
 * Binds one rope particle to a target transform and keeps the binding current. Apply compares the
 * wanted particle, mode, target and body with the bound ones and, when they differ, releases the
 * old binding before making the new one. Static bindings are pinned anew on each Apply, while a
 * dynamic one is attached once and then left to the simulation.
 */
#include "engine/rope/particle_attachment.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"

namespace airlift {

static const TypeRegistration<ParticleAttachment> registration("ParticleAttachment");

void ParticleAttachment::Describe(TypeBuilder<ParticleAttachment>& t) {
  t.Field("target", &ParticleAttachment::target)
      .Field("particleGroup", &ParticleAttachment::particleGroup)
      .Field("attachmentType", &ParticleAttachment::type);  // "type" names the component itself
}

void ParticleAttachment::Awake() {
  if (RopeActor* rope = Owner().GetComponent<RopeActor>()) rope->RegisterAttachment(*this);
}

void ParticleAttachment::OnDisable() {
  if (RopeActor* rope = Owner().GetComponent<RopeActor>()) {
    if (ParticleSolver* solver = rope->Solver()) Release(*solver);
  }
}

void ParticleAttachment::Release(ParticleSolver& solver) {
  if (_particle < 0) return;
  ParticleSimulation& sim = solver.Simulation();
  // The simulation may hold fewer particles than when the binding was made; an index past its end
  // is only forgotten.
  if (_particle < sim.ParticleCount()) {
    if (_dynamic) {
      sim.Detach(_particle);
    } else {
      sim.Unpin(_particle);
    }
  }
  _particle = -1;
  _boundTarget.Reset();
  _boundBody.Reset();
}

void ParticleAttachment::Apply(RopeActor& rope, ParticleSolver& solver) {
  Transform* t = target.Get();
  const int particle = rope.GroupParticle(particleGroup);
  if (t == nullptr || particle < 0) {
    Release(solver);
    return;
  }
  RigidBody* carrier = t->Owner().GetComponentInParent<RigidBody>();
  // A body that is not live counts as none, so a Dynamic attachment falls back to pinning.
  if (carrier != nullptr && !carrier->IsLive()) carrier = nullptr;
  RigidBody* body = type == AttachmentType::Dynamic ? carrier : nullptr;
  const bool dynamic = body != nullptr;
  // Refs, so that a new target or body made where a freed one was is still seen as new.
  if (_particle != particle || _dynamic != dynamic || _boundTarget.Get() != t || _boundBody.Get() != body) {
    // Must run before the fields below change, because Release reads the old _particle and
    // _dynamic to choose between Detach and Unpin.
    Release(solver);
    _particle = particle;
    _dynamic = dynamic;
    _boundTarget.Reset(t);
    _boundBody.Reset(body);
    // Undoing the body's rotation makes the offset body-local: with the body turned 90 degrees
    // about z, a target 1 m along world x becomes (0, -1, 0).
    if (dynamic) {
      // The attachment point is where the target is now, fixed in the body's frame.
      const glm::vec3 local = glm::conjugate(body->Rotation()) * (t->Position() - body->WorldCenterOfMass());
      ParticleSimulation& sim = solver.Simulation();
      sim.MoveParticle(particle, solver.ToSolver(t->Position()));
      sim.Attach(particle, solver.BodySlot(*body), local);
    }
  }
  if (!dynamic) {
    solver.Simulation().Pin(particle, solver.ToSolver(t->Position()));
    if (carrier != nullptr) solver.FollowPin(particle, *carrier, *t);
  }
}

}  // namespace airlift
