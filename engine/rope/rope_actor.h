#pragma once

#include <limits>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/rope/particle_simulation.h"

namespace airlift {

template <class C>
class TypeBuilder;
class ParticleAttachment;
class ParticleSolver;
class RopeBlueprint;
enum class ForceMode;

// A rope in the ParticleSolver of its parent object: the particles and elements made from its
// blueprint. Disabled, it leaves the simulation (no motion, no contacts) and comes back as it
// was when enabled again. Particle indices are the solver's (Particles(), Element()); positions are in
// solver space. Element numbers run over the rope's chains in order (a torn rope has two).
class RopeActor final : public Behaviour {
 public:
  ~RopeActor() override;

  std::shared_ptr<RopeBlueprint> blueprint;
  float maxBending = 0.05f;  // m, see ParticleSimulation::SetMaxBending
  // An element tears when its tension exceeds this times kTearTension; infinity (the
  // default) never tears.
  float tearResistanceMultiplier = std::numeric_limits<float>::infinity();
  static constexpr float kTearTension = 1000.0f;  // N

  // Replaces the particles with the blueprint's (generated if it was not), placed by this
  // object's transform.
  void SetBlueprint(std::shared_ptr<RopeBlueprint> newBlueprint);
  ParticleSolver* Solver() const;

  // The rope's particles in path order, chain by chain (also after Reel and Tear).
  const std::vector<int>& Particles() const { return _particles; }
  int ParticleCount() const { return static_cast<int>(_particles.size()); }
  glm::vec3 ParticlePosition(int particle) const;  // solver index, solver space
  int ElementCount() const;
  ParticleElement Element(int element) const;
  // Largest (length / rest length - 1) over the rope's elements; 0 when none is stretched.
  float LargestStretch() const;
  // The particle of control point `group` (-1 for an unknown group).
  int GroupParticle(int group) const;
  int GroupCount() const { return static_cast<int>(_groups.size()); }

  // Sum of the element rest lengths, m.
  float RestLength() const;
  // Rest length of the first chain (the whole rope until it tears), m.
  float FirstChainLength() const;
  // Recomputes the rest length from the elements (after they changed from outside).
  void RecalculateRestLength();
  // The current positions become the ones ResetParticles returns to.
  void RecalculateRestPositions();
  void ResetParticles();

  // Splits the rope at `element`; false for an unknown element.
  bool Tear(int element);
  // On every particle of the rope.
  void AddForce(const glm::vec3& force, ForceMode mode);
  void MoveParticle(int particle, const glm::vec3& solverPosition);

  // Makes the rope `length` m long by reeling at its start, as a winch there would: the
  // first element takes the change (over the next step's substeps when shortening), and
  // particles a blueprint spacing apart are added or removed just after the first one
  // (the rope's start keeps its particle; the other chains of a torn rope keep theirs).
  // For RopeCursor.
  void Reel(float length);
  // Lays each chain's particles out along the path they make now, each element the same share
  // of that path as of the chain's rest length, the chain's ends where they are: stretch that one
  // element took (held over an edge, caught on a moving body) is spread over the whole chain.
  // Velocities stay. Paid out to its path length first, a rope so laid holds no stretch at all.
  void SpreadAlongPath();

  // Room in the rope's own lists for kReservedParticles particles, two chains and its
  // attachments, so that a rope made ahead of time (a pool's) is built without allocating.
  void Reserve();

  void RegisterAttachment(ParticleAttachment& attachment);
  void UnregisterAttachment(ParticleAttachment& attachment);

  // Called by the solver: attachments before a step, tearing after it.
  void BeforeStep(ParticleSolver& solver);
  void AfterStep(ParticleSolver& solver);

  static void Describe(TypeBuilder<RopeActor>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Build();
  void Clear();
  void Stash();
  void Restore();
  void OrderParticles();
  // Room for the rope to reel out to kReservedParticles without allocating: its own lists
  // and its main chain in the simulation.
  void ReserveRoom();
  void ReserveLists(size_t room);
  int GlobalElement(int element, int& chain, int& local) const;

  // As many particles as a rope's solver reserves (ParticleSolver::Awake): a throw pays out
  // well within them.
  static constexpr int kReservedParticles = 256;

  Ref<ParticleSolver> _solver;
  std::vector<int> _chains;      // the solver chains of this rope, first the main one
  std::vector<int> _particles;   // solver particle indices, chain by chain
  std::vector<int> _groups;      // particle of each group
  std::vector<Ref<ParticleAttachment>> _attachments;
  float _restLength = 0.0f;
  std::vector<int> _scratch;
  std::vector<int> _removed;
  std::vector<float> _scratchRest;
  std::vector<glm::vec3> _scratchPath;
  // The rope's state while it is disabled, in Particles() order.
  struct StashedState {
    std::vector<glm::vec3> positions, velocities, restPositions;
    std::vector<float> inverseMasses, radii;
    std::vector<int> phases;
    std::vector<int> chainSizes, chainParticles;  // chain by chain, as places in the order
    std::vector<float> restLengths;               // chain by chain
    std::vector<int> groups;                      // places in the order
    float restLength = 0.0f;
    bool valid = false;
  } _stash;
};

}  // namespace airlift
