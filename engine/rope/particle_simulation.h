#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/rope/chain_solver.h"
#include "engine/rope/particle_body.h"
#include "engine/rope/particle_collider.h"
#include "engine/rope/particle_contact.h"

namespace airlift {

enum class ParticleForceMode { Force, Acceleration, Impulse, VelocityChange };

struct ParticleSimulationSettings {
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};  // m/s^2
  float damping = 0.0f;                    // 1/s: v *= max(0, 1 - damping h) each substep
  float stretchCompliance = 0.0f;          // m/N; 0 is an inextensible rope
  float collisionMargin = 0.02f;           // m: contacts are gathered this far before touching
  float maxBending = 0.05f;                // m, default of new chains (see SetMaxBending)
};

// One element (distance constraint) of a chain, numbered chain by chain.
struct ParticleElement {
  int first = -1;
  int second = -1;
  float restLength = 0.0f;
};

// The particles of a rope and their constraints, stepped with substepped XPBD.
//
// Everything is in solver space. Per-particle state is stored as parallel arrays; the
// step touches only those, and never allocates once Reserve has sized the buffers.
// A rope is one chain of particles; Tear splits a chain in two, so a simulation
// holds any number of chains. Each substep, in order: integrate gravity and forces,
// place pinned and attached particles, collide (swept for fast particles), limit
// bending, solve every chain exactly (see ChainSolver), settle dynamic attachments,
// collide again with friction, derive velocities (done by the next substep's
// integration in the same pass, or by EndStep or a read, whichever comes first).
//
// Rigid bodies are coupled without knowing the physics engine: the caller mirrors
// each body into Body(i) before a substep, calls Substep(h), applies TakeImpulse(i)
// to the real body and advances it by h. Per fixed step:
//   sim.SetColliders(...); sim.BeginStep(n);
//   for n times: { fill Body(i) from physics; sim.Substep(h);
//                  apply sim.TakeImpulse(i); physics.Step(h); }
//   sim.EndStep();  // Contacts() now holds the step's contacts
class ParticleSimulation {
 public:
  explicit ParticleSimulation(const ParticleSimulationSettings& settings = {});

  ParticleSimulationSettings& Settings() { return _settings; }
  const ParticleSimulationSettings& Settings() const { return _settings; }

  // Sizes every buffer so that topology changes up to these counts and every step
  // after them allocate nothing.
  void Reserve(int particles, int bodies = 8, int colliders = 64);

  // --- Particles. Indices are stable; removed slots are reused by AddParticle.
  int AddParticle(const glm::vec3& position, float inverseMass, float radius, int phase = 0);
  // The particle must not be part of a chain any more.
  void RemoveParticle(int particle);
  int ParticleCount() const { return static_cast<int>(_positions.size()); }  // slots
  bool IsActive(int particle) const { return _active[particle] != 0; }

  std::span<const glm::vec3> Positions() const { return _positions; }
  std::span<const glm::vec3> PreviousPositions() const { return _previous; }
  std::span<const glm::vec3> Velocities() const {
    FlushVelocities();
    return _velocities;
  }
  std::span<const float> InverseMasses() const { return _inverseMasses; }
  std::span<const float> Radii() const { return _radii; }
  std::span<const int> Phases() const { return _phases; }
  std::span<const glm::vec3> RestPositions() const { return _restPositions; }

  void SetInverseMass(int particle, float inverseMass) { _inverseMasses[particle] = inverseMass; }
  void SetRadius(int particle, float radius) { _radii[particle] = radius; }
  void SetPhase(int particle, int phase) { _phases[particle] = phase; }
  void SetVelocity(int particle, const glm::vec3& velocity) {
    FlushVelocities();
    _velocities[particle] = velocity;
  }
  // Teleports a particle (solver space); its velocity is kept.
  void MoveParticle(int particle, const glm::vec3& position);
  // The pose ResetParticles returns to; AddParticle sets it to the initial position.
  void SetRestPosition(int particle, const glm::vec3& position) { _restPositions[particle] = position; }
  // Every particle back to its rest position, at rest.
  void ResetParticles();

  // Force and Acceleration act during the next step; Impulse and VelocityChange at once.
  // Particles of infinite mass are not moved.
  void AddForce(const glm::vec3& force, ParticleForceMode mode);
  void AddForce(int particle, const glm::vec3& force, ParticleForceMode mode);

  // --- Chains. restLengths has one entry fewer than particles.
  int AddChain(std::span<const int> particles, std::span<const float> restLengths);
  void SetChain(int chain, std::span<const int> particles, std::span<const float> restLengths);
  // Empties the chain and frees its index (its particles stay); AddChain and Tear reuse
  // freed indices before making new ones.
  void RemoveChain(int chain);
  int ChainCount() const { return static_cast<int>(_chains.size()); }
  std::span<const int> ChainParticles(int chain) const { return _chains[chain].particles; }
  std::span<const float> ChainRestLengths(int chain) const { return _chains[chain].restLengths; }
  // Bending is free until a particle strays `maxBending` metres from the line through its
  // two neighbours; beyond that the constraint holds it there.
  void SetMaxBending(int chain, float maxBending) { _chains[chain].maxBending = maxBending; }
  float MaxBending(int chain) const { return _chains[chain].maxBending; }

  // A winch: element `element` of the chain goes from rest length `from` to `to` in equal
  // parts over the substeps of the next step, so that a shortening pulls gradually
  // instead of landing whole in the first substep. While the ends win (the chain is held
  // straight between fixed particles, see ChainSolver) a shortening stalls and goes on
  // once they let go, at the pace its caller asks for, not the whole way it fell behind at
  // once. A second ramp of the element goes on from where the first one is; SetChain ends a
  // ramp where it is (a stalled one goes on at its pace from there), Tear lands it whole.
  void RampRestLength(int chain, int element, float from, float to);

  int ElementCount() const;
  ParticleElement Element(int element) const;
  // Largest (length / rest length - 1) over the elements of `chain`, or of every chain when
  // `chain` is -1; 0 when none is stretched. A reading for checks and tools, not the step.
  float LargestStretch(int chain = -1) const;
  void SetRestLength(int element, float restLength);
  // Tension of the element during the last substep, N (negative when compressed).
  float ElementTension(int element) const;
  // Splits the element's chain at the element's first particle, which is duplicated
  // (the two share its mass), so both parts keep their full length. The part before
  // keeps the chain index; the part from the element on becomes a new chain, whose
  // index is returned (-1 for an invalid element). Element numbers change.
  int Tear(int element);

  // --- Static pins: the particle follows `target` exactly (reached at the end of the
  // step, interpolated over its substeps) and is not moved by anything else.
  void Pin(int particle, const glm::vec3& target);
  void Unpin(int particle);
  bool IsPinned(int particle) const;
  // Within a step: the pinned particle is at `position` at the end of the coming substep
  // (for targets that move between substeps).
  void HoldPin(int particle, const glm::vec3& position);

  // --- Rigid bodies, indexed by slot.
  int AddBody(const ParticleBody& state = {});
  void RemoveBody(int body);
  ParticleBody& Body(int body) { return _bodies[body]; }
  const ParticleBody& Body(int body) const { return _bodies[body]; }
  // Impulse accumulated since the last call, which zeroes it.
  ParticleBodyImpulse TakeImpulse(int body);

  // Dynamic attachment: the particle and the body point `localPoint` (body frame,
  // relative to the centre of mass) are held together; rope and body pull on each other.
  void Attach(int particle, int body, const glm::vec3& localPoint);
  void Detach(int particle);
  bool IsAttached(int particle) const;

  // --- Colliders for the coming step, in solver space.
  void SetColliders(std::span<const ParticleCollider> colliders);
  // Within a step: collider `slot` (its place in SetColliders) takes this pose and surface
  // velocity for the coming substep (for colliders on moving bodies).
  void MoveCollider(int slot, const glm::vec3& center, const glm::quat& rotation, const glm::vec3& velocity);

  // --- Stepping.
  void Step(float dt, int substeps);
  void BeginStep(int substeps);
  void Substep(float h);
  void EndStep();
  // Ropes that share bodies with other simulations are solved together by repeating
  // each one's substep against the others' latest impulses (see StepCoupled). With
  // SetRepeatable(true) every substep keeps what it started from; RepeatSubstep() then
  // makes the next Substep redo the last one from there. The caller mirrors the bodies
  // again first (their velocities including this simulation's impulses of the first
  // run, which the repeat takes out), and TakeImpulse afterwards returns only the
  // difference, so that applying it leaves the body with the repeat's impulse.
  void SetRepeatable(bool repeatable) { _repeatable = repeatable; }
  bool IsRepeatable() const { return _repeatable; }
  // RepeatSubstep was called: the next Substep redoes the last one.
  bool RepeatPending() const { return _repeat; }
  void RepeatSubstep();
  bool HasAttachments() const { return !_attachments.empty(); }
  // After a repeated substep: how much it changed the velocity of the body it changed
  // most, against the run before, m/s; 0 after a first run.
  float RepeatChange() const { return _repeatChange; }

  // Contacts of the last step: one entry per touching particle and collider, with the
  // values of the last substep in which they touched. Valid until the next BeginStep.
  std::span<const ParticleContact> Contacts() const { return _contacts; }

 private:
  struct Chain {
    std::vector<int> particles;
    std::vector<float> restLengths;
    std::vector<float> lambdas;
    float maxBending = 0.05f;
    bool consecutive = true;  // ChainSolver::IsConsecutive(particles)
    int rampElement = -1;     // see RampRestLength
    float rampTo = 0.0f;
    float rampStep = 0.0f;    // m per substep
    // While the ramp stalled (the ends won): the fastest change per substep its caller
    // asked for, which it goes on at once it can.
    float rampPace = 0.0f;
    bool rampStalled = false;
    bool heldStraight = false;  // in the last solve
  };
  struct PinState {
    int particle;
    glm::vec3 target;
    glm::vec3 start;
  };
  struct Attachment {
    int particle;
    int body;
    glm::vec3 localPoint;
    int neighbour;       // the particle next to it in its chain, -1 none
    glm::vec3 arm;       // localPoint rotated into solver space this substep
    glm::vec3 snapped;   // the body point's predicted position this substep
  };
  struct SolverContact {
    int particle;
    int collider;  // slot in _colliders
    int body;
    glm::vec3 normal;
    glm::vec3 point;  // surface point at detection
    glm::vec3 arm;    // point relative to the body's centre of mass
    float bodyInverseMass;
    float normalLambda;
  };

  void RebuildSolveMasses();
  void UpdateChainScratch();
  glm::vec3 BodyDisplacement(int body, const glm::vec3& arm) const;
  void ApplyBodyImpulse(int body, const glm::vec3& arm, const glm::vec3& positionalImpulse, float h);
  void Integrate(float h);
  void PlaceConstrained(float h);
  void GatherContacts(float h);
  void SolveContacts(float h, bool friction);
  void MarkResting();
  void ClearResting();
  void SolveChains();
  void RampRestLengths();
  void SolveAttachments(float h);
  // A substep's velocities (x - previous) / h are derived by the next substep's
  // integration, in the same pass, or by EndStep; anything that reads or changes
  // velocities or positions before then derives them first.
  void FlushVelocities() const;
  void RecordContacts();
  int NeighbourInChain(int particle) const;
  void RefreshNeighbours();

  ParticleSimulationSettings _settings;

  // Hot per-particle arrays.
  std::vector<glm::vec3> _positions;
  std::vector<glm::vec3> _previous;
  mutable std::vector<glm::vec3> _velocities;
  std::vector<float> _inverseMasses;
  std::vector<float> _solveInverseMasses;  // 0 for pins, body-merged for attachments
  std::vector<float> _radii;
  std::vector<int> _phases;
  std::vector<glm::vec3> _accelerations;  // external, for the current step
  // Cold per-particle data.
  std::vector<glm::vec3> _restPositions;
  std::vector<uint8_t> _active;
  std::vector<int> _freeParticles;
  std::vector<int> _contactHead;  // first step contact of each particle, -1 none
  std::vector<glm::vec3> _contactNormals;  // static surface holding it this substep, or 0
  std::vector<int> _resting;               // particles with a surface normal set
  bool _hasAccelerations = false;

  std::vector<Chain> _chains;
  std::vector<int> _freeChains;
  // Chains sized by Reserve, taken by AddChain before it makes an empty one.
  std::vector<Chain> _spareChains;
  ChainSolver _chainSolver;
  std::vector<PinState> _pins;
  std::vector<Attachment> _attachments;

  std::vector<ParticleBody> _bodies;
  std::vector<uint8_t> _bodyActive;
  std::vector<ParticleBodyImpulse> _impulses;
  std::vector<glm::vec3> _bodyShift;   // linear position change this substep
  std::vector<glm::vec3> _bodyTurn;    // small rotation this substep

  std::vector<ParticleCollider> _colliders;
  std::vector<glm::vec3> _colliderLower;
  std::vector<glm::vec3> _colliderUpper;
  std::vector<int> _candidates;          // colliders near the rope, sorted along its longest axis
  std::vector<float> _candidateStarts;   // where each starts on that axis
  std::vector<SolverContact> _solverContacts;
  std::vector<ParticleContact> _contacts;
  std::vector<int> _contactNext;

  mutable bool _velocitiesPending = false;
  float _pendingH = 0.0f;  // the substep whose velocities are pending
  int _substeps = 1;
  int _substepIndex = 0;
  float _lastH = 0.0f;

  // What a repeatable substep started from, and the impulse it gave each body.
  struct Start {
    std::vector<glm::vec3> positions, previous, velocities;
    std::vector<float> rampRests;
    std::vector<float> lambdas;  // every chain's, one after another
    std::vector<ParticleBodyImpulse> before, given;  // owed at the start; given by the run
    std::vector<ParticleBodyImpulse> earlier;        // given by the run before a repeat
    bool velocitiesPending = false;
    float pendingH = 0.0f;
  };
  void SaveStart();
  void RestoreStart();
  Start _start;
  bool _repeatable = false;
  bool _repeat = false;
  float _repeatChange = 0.0f;
};

}  // namespace airlift
