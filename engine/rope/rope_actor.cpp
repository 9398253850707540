/*
 * Holds one rope as particle, chain and group ids into a solver's ParticleSimulation and edits the
 * rope through them. Build makes it from the blueprint; on disable, Stash copies its state out
 * before Clear removes it, and Restore adds it back under whatever ids the simulation then gives.
 * Tear and Reel change the chains and then call OrderParticles, so that _particles matches them
 * again; Clear removes just what these lists name. BeforeStep hands settings and attachments to
 * the solver, and AfterStep tears at most one element whose tension is over the limit.
 */
#include "engine/rope/rope_actor.h"

#include <algorithm>
#include <cmath>

#include "engine/core/finite_guard.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_blueprint.h"

namespace airlift {

static const TypeRegistration<RopeActor> registration("RopeActor");

void RopeActor::Describe(TypeBuilder<RopeActor>& t) {
  t.Base<Behaviour>()
      .Field("blueprint", &RopeActor::blueprint)
      .Field("maxBending", &RopeActor::maxBending)
      .Field("tearResistanceMultiplier", &RopeActor::tearResistanceMultiplier);
}

RopeActor::~RopeActor() { Clear(); }

void RopeActor::Awake() {
  if (blueprint && !blueprint->Generated()) blueprint->Generate();
}

void RopeActor::OnEnable() {
  // The search starts at the parent, so a solver on the rope's own object is not found. Once
  // found, the solver is kept, also through a disable.
  if (!_solver && Owner().Parent() != nullptr) {
    _solver.Reset(Owner().Parent()->GetComponentInParent<ParticleSolver>());
  }
  if (!_solver) {
    Log::Error("RopeActor on '" + Name() + "': no ParticleSolver on its parent or above");
    return;
  }
  _solver->AddActor(*this);
  // A stash wins over the blueprint: the rope goes on from where it was disabled instead of
  // starting over.
  if (_stash.valid) {
    Restore();
  } else if (_particles.empty()) {
    Build();
  }
}

// A disabled rope leaves the simulation, keeping its state to go on from when enabled again.
void RopeActor::OnDisable() {
  ParticleSolver* solver = _solver.Get();
  if (solver == nullptr) return;
  // Stash reads the particles out of the simulation, so it has to run before Clear removes them.
  if (!IsDestroying()) Stash();
  Clear();
  solver->RemoveActor(*this);
}

void RopeActor::Stash() {
  const ParticleSimulation& sim = _solver->Simulation();
  _stash.positions.clear();
  _stash.velocities.clear();
  _stash.restPositions.clear();
  _stash.inverseMasses.clear();
  _stash.radii.clear();
  _stash.phases.clear();
  _stash.chainParticles.clear();
  _stash.chainSizes.clear();
  _stash.restLengths.clear();
  _stash.groups.clear();
  // Ids do not outlive Clear, so chains and groups are stashed as places in _particles. With
  // _particles {7, 9, 4}, a chain of 9 and 4 is stored as 1, 2. An id that is not listed gives the
  // list's size, one past the last place.
  const auto order = [&](int particle) {
    return static_cast<int>(std::find(_particles.begin(), _particles.end(), particle) - _particles.begin());
  };
  for (int p : _particles) {
    _stash.positions.push_back(sim.Positions()[p]);
    _stash.velocities.push_back(sim.Velocities()[p]);
    _stash.restPositions.push_back(sim.RestPositions()[p]);
    _stash.inverseMasses.push_back(sim.InverseMasses()[p]);
    _stash.radii.push_back(sim.Radii()[p]);
    _stash.phases.push_back(sim.Phases()[p]);
  }
  // All chains share flat lists, told apart by chainSizes; a chain of n particles adds n places
  // and n - 1 rest lengths.
  for (int c : _chains) {
    const auto particles = sim.ChainParticles(c);
    const auto rest = sim.ChainRestLengths(c);
    _stash.chainSizes.push_back(static_cast<int>(particles.size()));
    for (int p : particles) _stash.chainParticles.push_back(order(p));
    _stash.restLengths.insert(_stash.restLengths.end(), rest.begin(), rest.end());
  }
  for (int g : _groups) _stash.groups.push_back(order(g));
  _stash.restLength = _restLength;
  _stash.valid = true;
}

void RopeActor::Restore() {
  // A stash is used once; the next disable fills it anew.
  _stash.valid = false;
  // Past this point _particles has at least one entry, which the fallback to its front below
  // relies on.
  if (_stash.positions.empty()) return;
  ParticleSimulation& sim = _solver->Simulation();
  for (size_t k = 0; k < _stash.positions.size(); ++k) {
    const int p = sim.AddParticle(_stash.positions[k], _stash.inverseMasses[k], _stash.radii[k], _stash.phases[k]);
    sim.SetVelocity(p, _stash.velocities[k]);
    sim.SetRestPosition(p, _stash.restPositions[k]);
    _particles.push_back(p);
  }
  // Places past the end (a particle the rope did not list) fall back on its first particle.
  const auto particle = [&](int place) {
    return place >= 0 && place < ParticleCount() ? _particles[static_cast<size_t>(place)] : _particles.front();
  };
  // Two read positions, since a chain has one rest length fewer than particles: after a first
  // chain of 5, the second starts at particle 5 but at rest length 4.
  size_t at = 0, restAt = 0;
  for (int size : _stash.chainSizes) {
    // Skipped also because size - 1 would wrap to a huge count for an empty chain.
    if (size <= 0) continue;
    _scratch.clear();
    for (int j = 0; j < size; ++j) _scratch.push_back(particle(_stash.chainParticles[at + static_cast<size_t>(j)]));
    const std::span<const float> rest(_stash.restLengths.data() + restAt, static_cast<size_t>(size - 1));
    _chains.push_back(sim.AddChain(_scratch, rest));
    sim.SetMaxBending(_chains.back(), maxBending);
    at += static_cast<size_t>(size);
    restAt += static_cast<size_t>(size - 1);
  }
  for (int g : _stash.groups) _groups.push_back(particle(g));
  _restLength = _stash.restLength;
  ReserveRoom();
}

ParticleSolver* RopeActor::Solver() const { return _solver.Get(); }

void RopeActor::SetBlueprint(std::shared_ptr<RopeBlueprint> newBlueprint) {
  blueprint = std::move(newBlueprint);
  if (blueprint && !blueprint->Generated()) blueprint->Generate();
  // Without this, a rope disabled now would come back as the old stashed one instead of the new
  // blueprint's.
  _stash.valid = false;
  Clear();
  // A disabled rope is built when it is enabled.
  if (IsLive()) Build();
}

// Takes the rope out of the simulation but keeps the solver and the registered attachments, so
// that Build can follow at once. Attachments let go while their particles still exist, and chains
// go before the particles they list.
void RopeActor::Clear() {
  if (!_solver) return;
  ParticleSimulation& sim = _solver->Simulation();
  for (const Ref<ParticleAttachment>& a : _attachments) {
    if (a) a->Release(*_solver);
  }
  for (int chain : _chains) sim.RemoveChain(chain);
  for (int p : _particles) sim.RemoveParticle(p);
  _particles.clear();
  _chains.clear();
  _groups.clear();
  _restLength = 0.0f;
}

// Makes a single chain through all the blueprint's particles. It appends to the lists, so they
// must be empty, as Clear leaves them. Without a solver or a generated blueprint it does nothing.
void RopeActor::Build() {
  if (!_solver || !blueprint || !blueprint->Generated()) return;
  const RopeParticles& source = blueprint->Particles();
  ParticleSimulation& sim = _solver->Simulation();
  const Transform& t = GetTransform();
  for (size_t i = 0; i < source.positions.size(); ++i) {
    // Blueprint points are local to this object: they go to world space first, then into the
    // solver's frame. The rest lengths below are taken as the blueprint has them, not measured
    // between the placed points.
    const glm::vec3 solver = _solver->ToSolver(t.TransformPoint(source.positions[i]));
    _particles.push_back(sim.AddParticle(solver, source.inverseMasses[i], source.radii[i], source.phases[i]));
  }
  _chains.push_back(sim.AddChain(_particles, source.restLengths));
  sim.SetMaxBending(_chains.back(), maxBending);
  // Group entries are places in the particle list, clamped to it: in a rope of 10 particles, 12
  // lands on the last one, 9.
  for (int g : source.groups) _groups.push_back(_particles[static_cast<size_t>(std::clamp(g, 0, ParticleCount() - 1))]);
  _restLength = source.restLength;
  ReserveRoom();
}

void RopeActor::Reserve() {
  // Two chains are a rope torn once, since each tear appends one.
  _chains.reserve(2);
  _groups.reserve(4);
  _attachments.reserve(2);
  ReserveLists(kReservedParticles);
}

void RopeActor::ReserveLists(size_t room) {
  _particles.reserve(room);
  _scratch.reserve(room);
  _scratchRest.reserve(room);
  _removed.reserve(room);
  _scratchPath.reserve(room);
}

void RopeActor::ReserveRoom() {
  if (!_solver || _chains.empty() || _particles.empty()) return;
  const size_t room = std::max<size_t>(kReservedParticles, _particles.size());
  ReserveLists(room);
  // The simulation sizes a chain's lists to what it is set to: set once to the full room
  // and back, which leaves the chain as it was (its multipliers are kept from its end).
  ParticleSimulation& sim = _solver->Simulation();
  const int chain = _chains.front();
  const auto particles = sim.ChainParticles(chain);
  const auto rest = sim.ChainRestLengths(chain);
  // Copied out first, because SetChain below rewrites the lists these spans look into.
  _scratch.assign(particles.begin(), particles.end());
  _scratchRest.assign(rest.begin(), rest.end());
  const size_t size = _scratch.size();
  // The padding repeats the last particle and rest length, so the widened chain names only
  // existing particles. With a room of 256, a rope of 40 particles is set to 256 particles and 255
  // rest lengths, then back to 40 and 39.
  _scratch.resize(room, _scratch.back());
  _scratchRest.resize(room - 1, _scratchRest.empty() ? 0.0f : _scratchRest.back());
  sim.SetChain(chain, _scratch, _scratchRest);
  _scratch.resize(size);
  _scratchRest.resize(size - 1);
  sim.SetChain(chain, _scratch, _scratchRest);
}

// `particle` is an id in the simulation, not a place in _particles, and must be a valid one. The
// result is in solver space.
glm::vec3 RopeActor::ParticlePosition(int particle) const {
  return _solver != nullptr ? _solver->Simulation().Positions()[particle] : glm::vec3(0.0f);
}

int RopeActor::ElementCount() const {
  int count = 0;
  if (!_solver) return 0;
  for (int c : _chains) count += static_cast<int>(_solver->Simulation().ChainRestLengths(c).size());
  return count;
}

float RopeActor::LargestStretch() const {
  float largest = 0.0f;
  if (!_solver) return largest;
  for (int c : _chains) largest = std::max(largest, _solver->Simulation().LargestStretch(c));
  return largest;
}

// Turns an element number of this rope, counted through _chains in their order, into the
// simulation's, which counts through all chains by id, other ropes' included. If chains 0, 1 and 2
// have 10, 4 and 6 elements and the rope owns 0 and 2, its element 12 is local 2 of chain 2 and
// global 10 + 4 + 2 = 16. On -1, `chain` and `local` are left as they were.
int RopeActor::GlobalElement(int element, int& chain, int& local) const {
  if (!_solver || element < 0) return -1;
  const ParticleSimulation& sim = _solver->Simulation();
  for (int c : _chains) {
    const int size = static_cast<int>(sim.ChainRestLengths(c).size());
    if (element < size) {
      chain = c;
      local = element;
      int global = element;
      for (int before = 0; before < c; ++before) global += static_cast<int>(sim.ChainRestLengths(before).size());
      return global;
    }
    element -= size;
  }
  return -1;
}

ParticleElement RopeActor::Element(int element) const {
  int chain = -1, local = -1;
  if (GlobalElement(element, chain, local) < 0) return {};
  const ParticleSimulation& sim = _solver->Simulation();
  // Element i of a chain joins its particles i and i + 1.
  return {sim.ChainParticles(chain)[local], sim.ChainParticles(chain)[local + 1], sim.ChainRestLengths(chain)[local]};
}

int RopeActor::GroupParticle(int group) const {
  return group >= 0 && group < GroupCount() ? _groups[static_cast<size_t>(group)] : -1;
}

// A kept value, not a fresh sum: it is set by Build, Restore, Reel and RecalculateRestLength, and
// zeroed by Clear.
float RopeActor::RestLength() const { return _restLength; }

// Summed from the simulation at each call. After a tear it covers the head alone, while RestLength
// speaks for the whole rope.
float RopeActor::FirstChainLength() const {
  float length = 0.0f;
  if (_solver && !_chains.empty()) {
    for (float l : _solver->Simulation().ChainRestLengths(_chains.front())) length += l;
  }
  return length;
}

void RopeActor::RecalculateRestLength() {
  _restLength = 0.0f;
  if (!_solver) return;
  for (int c : _chains) {
    for (float l : _solver->Simulation().ChainRestLengths(c)) _restLength += l;
  }
}

// Makes the present pose the one that ResetParticles goes back to.
void RopeActor::RecalculateRestPositions() {
  if (!_solver) return;
  ParticleSimulation& sim = _solver->Simulation();
  for (int p : _particles) sim.SetRestPosition(p, sim.Positions()[p]);
}

void RopeActor::ResetParticles() {
  if (!_solver) return;
  ParticleSimulation& sim = _solver->Simulation();
  for (int p : _particles) {
    sim.MoveParticle(p, sim.RestPositions()[p]);
    // Zeroed as well, or the rope would leave its rest pose with the speed it had before.
    sim.SetVelocity(p, glm::vec3(0.0f));
  }
}

// `element` is the rope's own number, as in Element. Returns false, with the rope's lists
// unchanged, when there is no such element or the simulation declines the tear.
bool RopeActor::Tear(int element) {
  int chain = -1, local = -1;
  const int global = GlobalElement(element, chain, local);
  if (global < 0) {
    Log::Error("RopeActor::Tear on '" + Name() + "': no element " + std::to_string(element));
    return false;
  }
  ParticleSimulation& sim = _solver->Simulation();
  const int tail = sim.Tear(global);
  if (tail < 0) return false;
  // The tail must be listed before OrderParticles runs: that rebuilds _particles from _chains, and
  // particles missing there would be left behind by Clear.
  _chains.push_back(tail);
  OrderParticles();
  // Groups on the tail keep their particles; the torn particle's group stays on the head.
  return true;
}

void RopeActor::AddForce(const glm::vec3& force, ForceMode mode) {
  if (!_solver) return;
  // Checked once here, not per particle in the simulation.
  if (!IsFinite(force)) return RefuseNonFinite(*this, "RopeActor.AddForce", force);
  const ParticleForceMode m = mode == ForceMode::Force          ? ParticleForceMode::Force
                              : mode == ForceMode::Acceleration ? ParticleForceMode::Acceleration
                              : mode == ForceMode::Impulse      ? ParticleForceMode::Impulse
                                                                : ParticleForceMode::VelocityChange;
  // World to solver space, turned once for the whole rope. Each particle then gets the full force,
  // not a share of it, so a rope with more particles receives more in total.
  const glm::vec3 f = _solver->DirectionToSolver(force);
  for (int p : _particles) _solver->Simulation().AddForce(p, f, m);
}

void RopeActor::MoveParticle(int particle, const glm::vec3& solverPosition) {
  if (!_solver) return;
  if (!IsFinite(solverPosition)) return RefuseNonFinite(*this, "RopeActor.MoveParticle", solverPosition);
  _solver->Simulation().MoveParticle(particle, solverPosition);
}

// Sets the rest length of the whole rope, torn-off chains included, by changing the first chain at
// its start. First it works out what the cursor's element must become, then merges or adds
// elements beside it, and last hands the simulation the new chain and the ramp.
void RopeActor::Reel(float length) {
  if (!IsFinite(length)) return RefuseNonFinite(*this, "RopeActor.Reel", length);
  if (!_solver || _chains.empty() || !blueprint) return;
  ParticleSimulation& sim = _solver->Simulation();
  const int chain = _chains.front();
  const float spacing = blueprint->Spacing();
  float others = 0.0f;
  for (size_t c = 1; c < _chains.size(); ++c) {
    for (float l : sim.ChainRestLengths(_chains[c])) others += l;
  }
  const float floor = spacing * 0.01f;
  // The other chains keep their length: asked for 10 with 3 in a torn-off tail, the first chain
  // gets 7. The floor keeps it above zero when the others already use up the length.
  const float wanted = std::max(length - others, floor);
  const auto current = sim.ChainParticles(chain);
  _scratch.assign(current.begin(), current.end());
  const auto currentRest = sim.ChainRestLengths(chain);
  _scratchRest.assign(currentRest.begin(), currentRest.end());
  float beyond = 0.0f;  // rest length past the cursor's element
  for (size_t e = 1; e < _scratchRest.size(); ++e) beyond += _scratchRest[e];
  // The element at the cursor (the rope's start) takes the change, as rope on a winch
  // drum would; whole elements of `spacing` come and go beside it, so that the cursor's
  // element stays within half and one and a half spacings and the rest of the rope,
  // where it lies, is untouched.
  float cursorFrom = _scratchRest.front();
  // Negative when the shortening is more than the cursor's element holds; the loop below then
  // makes it up from the next elements.
  float cursor = wanted - beyond;
  const int first = _scratch.front();
  _removed.clear();
  // Four elements of 1 at spacing 1, reeled to 2.3: cursor starts at 2.3 - 3 = -0.7, one merge
  // makes it 0.3 and a second 1.3, leaving 1.3 and 1. Keeping two particles leaves the chain at
  // least one element and its far end.
  while (cursor < 0.5f * spacing && _scratch.size() > 2) {
    // Merged: the next particle goes, its element joins the cursor's.
    cursor += _scratchRest[1];
    cursorFrom += _scratchRest[1];
    _removed.push_back(_scratch[1]);
    _scratch.erase(_scratch.begin() + 1);
    _scratchRest.erase(_scratchRest.begin() + 1);
  }
  cursor = std::max(cursor, floor);
  int added = 0;
  if (cursor > 1.5f * spacing) {
    // Takes off just enough whole spacings to come down to 1.5 or less: at spacing 1, a cursor of
    // 3.2 gives ceil(1.7) = 2 new elements and leaves 1.2.
    added = static_cast<int>(std::ceil((cursor - 1.5f * spacing) / spacing));
    cursor -= static_cast<float>(added) * spacing;
  }
  if (added > 0) {
    // New rope appears as slack along the cursor's element, its particles spread
    // evenly over it in the proportion of their rest lengths; it pushes nothing, so
    // the rope pays out as its far end pulls it.
    // A shortening that merged an element first and now adds one back (a merged element
    // longer than a spacing) still ramps: the cursor's element starts where the merged
    // span stood, and the new particle sits on it where that leaves it.
    const float start = std::max(cursorFrom - static_cast<float>(added) * spacing, cursor);
    const int from = _scratch[0], to = _scratch[1];
    // Elements of 1, 3 and 1 at spacing 1, reeled to 4: the merge gives cursor 3 and cursorFrom 4,
    // two particles are added, cursor drops to 1 and start is 2. The total is then 4, the merged
    // span, and the ramp runs from 2 to 1.
    const float total = start + static_cast<float>(added) * spacing;
    for (int k = 0; k < added; ++k) {
      // Copies: adding a particle may move the arrays.
      const glm::vec3 a = sim.Positions()[from], b = sim.Positions()[to];
      const glm::vec3 va = sim.Velocities()[from], vb = sim.Velocities()[to];
      // With start 1.2, two particles and spacing 1, the total is 3.2 and they sit at 0.375 and
      // 0.6875 of the way.
      const float t = (start + static_cast<float>(k) * spacing) / total;
      // Mass, radius and phase come from the particle past the cursor, not from the start: a start
      // pinned with zero inverse mass would make the new rope immovable too.
      const int p = sim.AddParticle(a + (b - a) * t, sim.InverseMasses()[to], sim.Radii()[to],
                                    sim.Phases()[to]);
      sim.SetVelocity(p, va + (vb - va) * t);
      _scratch.insert(_scratch.begin() + 1 + k, p);
      _scratchRest.insert(_scratchRest.begin() + 1 + k, spacing);
    }
    _scratchRest.front() = cursor;
    cursorFrom = start;
  } else {
    _scratchRest.front() = cursor;
  }
  const bool changed = added > 0 || !_removed.empty();
  if (changed) {
    // The chain is set before any particle is removed, so that it does not name one that is gone.
    sim.SetChain(chain, _scratch, _scratchRest);
    bool regroup = false;
    for (int p : _removed) {
      for (int& g : _groups) {
        if (g == p) {
          // The group moves to the start particle, which Reel does not remove.
          g = first;
          regroup = true;
        }
      }
      sim.RemoveParticle(p);
    }
    // Attachments on a removed particle bind afresh, to their group's new particle.
    if (regroup) {
      // All attachments let go here, also those on groups that did not move.
      for (const Ref<ParticleAttachment>& a : _attachments) {
        if (a) a->Release(*_solver);
      }
    }
    OrderParticles();
  }
  // Shortening pulls over the next step's substeps; lengthening is slack and needs none.
  sim.RampRestLength(chain, 0, std::max(cursorFrom, cursor), cursor);
  sim.SetMaxBending(chain, maxBending);
  // This sum stands only when `length` is no more than the other chains hold, where the floor
  // decided the first chain's length.
  RecalculateRestLength();
  // Exactly the length asked for (the element sum rounds).
  if (length - others > 0.0f) _restLength = length;
}

// Slides the inner particles of each chain along the line the chain now lies on, until their
// spacing follows the rest lengths; the end particles stay. With points at 0, 3 and 4 on a line
// and equal rest lengths, the path is 4 long and the middle particle moves to 2.
void RopeActor::SpreadAlongPath() {
  if (!_solver) return;
  ParticleSimulation& sim = _solver->Simulation();
  for (int c : _chains) {
    const auto ids = sim.ChainParticles(c);
    const auto rest = sim.ChainRestLengths(c);
    const size_t n = ids.size();
    if (n < 3) continue;
    // The path as it lies, before any particle moves.
    _scratchPath.resize(n);
    _scratchPath[0] = sim.Positions()[ids[0]];
    float path = 0.0f, total = 0.0f;
    for (size_t i = 1; i < n; ++i) {
      _scratchPath[i] = sim.Positions()[ids[i]];
      path += glm::distance(_scratchPath[i - 1], _scratchPath[i]);
      total += rest[i - 1];
    }
    // Written as negations so that NaN is skipped too; both values are divisors or factors below.
    if (!(path > 0.0f) || !(total > 0.0f) || !std::isfinite(path)) continue;
    size_t segment = 1;
    float segmentStart = 0.0f;  // path length up to point segment - 1
    float along = 0.0f;
    for (size_t i = 1; i + 1 < n; ++i) {
      along += rest[i - 1] / total * path;
      float length = glm::distance(_scratchPath[segment - 1], _scratchPath[segment]);
      // `along` grows from particle to particle, so the segment only moves forward, and one walk
      // along the path serves the whole chain. The bound holds it on the last segment when
      // rounding carries `along` past the end.
      while (segment + 1 < n && segmentStart + length < along) {
        segmentStart += length;
        ++segment;
        length = glm::distance(_scratchPath[segment - 1], _scratchPath[segment]);
      }
      // Coinciding points make a segment of no length; it must not be divided by.
      const float t = length > 0.0f ? std::clamp((along - segmentStart) / length, 0.0f, 1.0f) : 0.0f;
      const glm::vec3 at = _scratchPath[segment - 1] + (_scratchPath[segment] - _scratchPath[segment - 1]) * t;
      sim.MoveParticle(ids[i], at);
    }
  }
}

// Lists the particles chain by chain, each from its start to its end. A particle that is in no
// chain drops out.
void RopeActor::OrderParticles() {
  _particles.clear();
  if (!_solver) return;
  for (int c : _chains) {
    const auto ids = _solver->Simulation().ChainParticles(c);
    _particles.insert(_particles.end(), ids.begin(), ids.end());
  }
}

void RopeActor::RegisterAttachment(ParticleAttachment& attachment) {
  // Attachments that no longer exist are cleared out on the way, and a second registration is
  // ignored, so that each is applied once per step.
  std::erase_if(_attachments, [](const Ref<ParticleAttachment>& a) { return !a; });
  for (const Ref<ParticleAttachment>& a : _attachments) {
    if (a.Get() == &attachment) return;
  }
  _attachments.emplace_back(&attachment);
}

void RopeActor::UnregisterAttachment(ParticleAttachment& attachment) {
  std::erase_if(_attachments, [&](const Ref<ParticleAttachment>& a) { return !a || a.Get() == &attachment; });
}

void RopeActor::BeforeStep(ParticleSolver& solver) {
  // Sent again each time, so a change to maxBending takes hold without rebuilding the rope.
  for (int c : _chains) solver.Simulation().SetMaxBending(c, maxBending);
  for (const Ref<ParticleAttachment>& a : _attachments) {
    if (a && a->IsLive()) a->Apply(*this, solver);
  }
}

void RopeActor::AfterStep(ParticleSolver& solver) {
  // An infinite multiplier turns tearing off.
  if (!std::isfinite(tearResistanceMultiplier)) return;
  const float limit = tearResistanceMultiplier * kTearTension;
  ParticleSimulation& sim = solver.Simulation();
  // The first element over the limit in the rope's order is torn, which need not be the one under
  // the most tension.
  for (int e = 0; e < ElementCount(); ++e) {
    int chain = -1, local = -1;
    const int global = GlobalElement(e, chain, local);
    if (global >= 0 && sim.ElementTension(global) > limit) {
      Tear(e);
      return;  // one tear per step; numbering changed
    }
  }
}

}  // namespace airlift
