#include "engine/rope/particle_simulation.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <utility>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/rope/float4.h"

namespace airlift {

namespace {

// A particle that moves farther than this fraction of its radius in one substep is
// swept against colliders, so that it cannot step over a thin wall.
constexpr float kSweepFraction = 0.5f;
constexpr int kSweepIterations = 16;

// A kink beyond the bending limit at the start of a substep straightens at up to this
// speed, m/s (see ChainSolver::SolveBending). Closing its kinks at once, a 10 m rope
// pushed together end on at 5 m/s a side throws particles at 35 m/s; at this speed none
// outruns the ends' closing speed plus free fall. Lower lets a rope folded by a fast
// move stay kinked visibly longer.
constexpr float kBendingSpeed = 0.5f;

// A particle within this distance of a static surface rests on it in the chain solve,
// touching or not: one that the last contact pass left exactly on the surface would
// otherwise be pulled into it by the solve and pushed out by the next contact pass,
// substep after substep, and a 50 kg load over an edge bobs on that at a few cm/s.
constexpr float kRestingGap = 1e-3f;  // m

// Copied in lanes, not with std::copy: for a few kilobytes the C library's copy uses
// `rep movsb`, which some x86-64 processors run over twenty times slower when the
// destination lies a few bytes past a multiple of 4 KiB above the source, as it does
// for two equal vectors allocated one after the other.
void CopyFloats(float* to, const float* from, size_t count) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4) Store4(to + i, Load4(from + i));
  for (; i < count; ++i) to[i] = from[i];
}

// `to` takes the size of `from`, within its reserved room.
void CopyPoints(std::vector<glm::vec3>& to, const std::vector<glm::vec3>& from) {
  to.resize(from.size());
  if (!from.empty()) CopyFloats(glm::value_ptr(to[0]), glm::value_ptr(from[0]), 3 * from.size());
}

}  // namespace

ParticleSimulation::ParticleSimulation(const ParticleSimulationSettings& settings)
    : _settings(settings) {}

void ParticleSimulation::Reserve(int particles, int bodies, int colliders) {
  const size_t n = static_cast<size_t>(particles);
  _positions.reserve(n);
  _previous.reserve(n);
  _velocities.reserve(n);
  _inverseMasses.reserve(n);
  _solveInverseMasses.reserve(n);
  _radii.reserve(n);
  _phases.reserve(n);
  _accelerations.reserve(n);
  _restPositions.reserve(n);
  _active.reserve(n);
  _contactHead.reserve(n);
  _contactNormals.reserve(n);
  _resting.reserve(n);
  _freeParticles.reserve(n);
  _solverContacts.reserve(n);
  _contacts.reserve(n);
  _contactNext.reserve(n);
  _chainSolver.Reserve(particles);
  // A rope's chain and the one a tear splits off.
  constexpr size_t kChains = 2;
  _chains.reserve(kChains);
  _freeChains.reserve(kChains);
  _start.rampRests.reserve(kChains);
  while (_chains.size() + _spareChains.size() < kChains) {
    Chain& spare = _spareChains.emplace_back();
    spare.particles.reserve(n);
    spare.restLengths.reserve(n);
    spare.lambdas.reserve(n);
  }
  _pins.reserve(static_cast<size_t>(bodies));
  _attachments.reserve(static_cast<size_t>(bodies));
  _bodies.reserve(static_cast<size_t>(bodies));
  _bodyActive.reserve(static_cast<size_t>(bodies));
  _impulses.reserve(static_cast<size_t>(bodies));
  _bodyShift.reserve(static_cast<size_t>(bodies));
  _bodyTurn.reserve(static_cast<size_t>(bodies));
  _colliders.reserve(static_cast<size_t>(colliders));
  _colliderLower.reserve(static_cast<size_t>(colliders));
  _colliderUpper.reserve(static_cast<size_t>(colliders));
  _candidates.reserve(static_cast<size_t>(colliders));
  _candidateStarts.reserve(static_cast<size_t>(colliders));
  // The copy of a substep's start that a repeat goes back to, first taken in a rope's pull-in.
  _start.positions.reserve(n);
  _start.previous.reserve(n);
  _start.velocities.reserve(n);
  _start.before.reserve(static_cast<size_t>(bodies));
  _start.given.reserve(static_cast<size_t>(bodies));
  _start.earlier.reserve(static_cast<size_t>(bodies));
}

// ---------------------------------------------------------------- particles

int ParticleSimulation::AddParticle(const glm::vec3& position, float inverseMass, float radius,
                                    int phase) {
  FlushVelocities();
  int index;
  if (!_freeParticles.empty()) {
    index = _freeParticles.back();
    _freeParticles.pop_back();
  } else {
    index = ParticleCount();
    _positions.emplace_back();
    _previous.emplace_back();
    _velocities.emplace_back();
    _inverseMasses.emplace_back();
    _solveInverseMasses.emplace_back();
    _radii.emplace_back();
    _phases.emplace_back();
    _accelerations.emplace_back(0.0f);
    _restPositions.emplace_back();
    _active.emplace_back();
    _contactHead.emplace_back(-1);
    _contactNormals.emplace_back(0.0f);
  }
  _positions[index] = position;
  _previous[index] = position;
  _velocities[index] = glm::vec3(0.0f);
  _inverseMasses[index] = inverseMass;
  _solveInverseMasses[index] = inverseMass;
  _radii[index] = radius;
  _phases[index] = phase;
  _accelerations[index] = glm::vec3(0.0f);
  _restPositions[index] = position;
  _active[index] = 1;
  _contactHead[index] = -1;
  return index;
}

void ParticleSimulation::RemoveParticle(int particle) {
  if (particle < 0 || particle >= ParticleCount() || !_active[particle]) {
    Log::Error("ParticleSimulation::RemoveParticle: no particle " + std::to_string(particle));
    return;
  }
  FlushVelocities();
  Unpin(particle);
  Detach(particle);
  _active[particle] = 0;
  _inverseMasses[particle] = 0.0f;
  _solveInverseMasses[particle] = 0.0f;
  _velocities[particle] = glm::vec3(0.0f);
  _freeParticles.push_back(particle);
}

void ParticleSimulation::MoveParticle(int particle, const glm::vec3& position) {
  FlushVelocities();
  _positions[particle] = position;
  _previous[particle] = position;
}

void ParticleSimulation::ResetParticles() {
  _velocitiesPending = false;
  for (int i = 0; i < ParticleCount(); ++i) {
    _positions[i] = _restPositions[i];
    _previous[i] = _restPositions[i];
    _velocities[i] = glm::vec3(0.0f);
    _accelerations[i] = glm::vec3(0.0f);
  }
  _hasAccelerations = false;
}

void ParticleSimulation::AddForce(const glm::vec3& force, ParticleForceMode mode) {
  for (int i = 0; i < ParticleCount(); ++i) {
    if (_active[i]) AddForce(i, force, mode);
  }
}

void ParticleSimulation::AddForce(int particle, const glm::vec3& force, ParticleForceMode mode) {
  const float w = _inverseMasses[particle];
  if (w <= 0.0f) return;
  switch (mode) {
    case ParticleForceMode::Force:
      _accelerations[particle] += force * w;
      _hasAccelerations = true;
      break;
    case ParticleForceMode::Acceleration:
      _accelerations[particle] += force;
      _hasAccelerations = true;
      break;
    case ParticleForceMode::Impulse:
      FlushVelocities();
      _velocities[particle] += force * w;
      break;
    case ParticleForceMode::VelocityChange:
      FlushVelocities();
      _velocities[particle] += force;
      break;
  }
}

// ---------------------------------------------------------------- chains

int ParticleSimulation::AddChain(std::span<const int> particles,
                                 std::span<const float> restLengths) {
  int chain = ChainCount();
  if (!_freeChains.empty()) {
    chain = _freeChains.back();
    _freeChains.pop_back();
    _chains[static_cast<size_t>(chain)] = Chain{};
  } else if (!_spareChains.empty()) {
    _chains.push_back(std::move(_spareChains.back()));
    _spareChains.pop_back();
    _start.rampRests.reserve(_chains.size());
  } else {
    _chains.emplace_back();
    _start.rampRests.reserve(_chains.size());  // copied per chain by each repeatable substep
  }
  _chains[static_cast<size_t>(chain)].maxBending = _settings.maxBending;
  SetChain(chain, particles, restLengths);
  return chain;
}

void ParticleSimulation::RemoveChain(int chain) {
  if (chain < 0 || chain >= ChainCount() ||
      std::find(_freeChains.begin(), _freeChains.end(), chain) != _freeChains.end()) {
    Log::Error("ParticleSimulation::RemoveChain: no chain " + std::to_string(chain));
    return;
  }
  Chain& c = _chains[static_cast<size_t>(chain)];
  c.particles.clear();
  c.restLengths.clear();
  c.lambdas.clear();
  c.consecutive = true;
  _freeChains.push_back(chain);
  RefreshNeighbours();
}

void ParticleSimulation::SetChain(int chain, std::span<const int> particles,
                                  std::span<const float> restLengths) {
  if (particles.empty() || restLengths.size() + 1 != particles.size()) {
    Log::Error("ParticleSimulation::SetChain: a chain of " + std::to_string(particles.size()) +
               " particles needs " + std::to_string(particles.empty() ? 0 : particles.size() - 1) +
               " rest lengths, got " + std::to_string(restLengths.size()));
    return;
  }
  Chain& c = _chains[chain];
  c.particles.assign(particles.begin(), particles.end());
  c.restLengths.assign(restLengths.begin(), restLengths.end());
  // The multipliers are kept, aligned at the chain's end, where a winch at its start
  // leaves the elements as they were: they set the next solve's geometric stiffness,
  // which a rope under tension cannot do without for a substep.
  const size_t size = restLengths.size(), had = c.lambdas.size();
  if (had >= size) {
    c.lambdas.erase(c.lambdas.begin(), c.lambdas.begin() + static_cast<std::ptrdiff_t>(had - size));
  } else {
    c.lambdas.insert(c.lambdas.begin(), size - had, had > 0 ? c.lambdas.front() : 0.0f);
  }
  c.consecutive = ChainSolver::IsConsecutive(c.particles);
  c.rampElement = -1;
  UpdateChainScratch();
}

void ParticleSimulation::RampRestLength(int chain, int element, float from, float to) {
  if (chain < 0 || chain >= ChainCount() || element < 0 ||
      element >= static_cast<int>(_chains[chain].restLengths.size()) || !(from > 0.0f) ||
      !(to > 0.0f) || !std::isfinite(from) || !std::isfinite(to)) {
    Log::Error("ParticleSimulation::RampRestLength: no element " + std::to_string(element) +
               " in chain " + std::to_string(chain) + ", or a rest length not positive");
    return;
  }
  Chain& c = _chains[chain];
  const float substeps = static_cast<float>(_substeps);
  const bool continuing = c.rampElement == element;
  // What the caller asks for this step: the change of its target, or a new ramp's whole
  // way. A stalled ramp goes on at the fastest change asked for since it stalled (the last
  // one may be the short step onto the target); it has fallen behind its target by all the
  // steps it stalled, which landing at once would throw the rope.
  const float asked = std::abs(to - (continuing ? c.rampTo : from)) / substeps;
  if (!c.rampStalled) {
    c.rampPace = asked;
  } else if (continuing) {
    c.rampPace = std::max(c.rampPace, asked);
  }
  if (!continuing) c.restLengths[element] = from;
  c.rampElement = element;
  c.rampTo = to;
  c.rampStep = (to - c.restLengths[element]) / substeps;
  if (c.rampStalled) c.rampStep = std::clamp(c.rampStep, -c.rampPace, c.rampPace);
  if (c.rampStep == 0.0f) {
    c.rampElement = -1;
    c.rampStalled = false;
  }
}

void ParticleSimulation::RampRestLengths() {
  for (Chain& c : _chains) {
    if (c.rampElement < 0) continue;
    if (c.heldStraight && c.rampStep < 0.0f) {
      c.rampStalled = true;
      continue;
    }
    float& rest = c.restLengths[c.rampElement];
    rest += c.rampStep;
    if (c.rampStep < 0.0f ? rest <= c.rampTo : rest >= c.rampTo) {
      rest = c.rampTo;
      c.rampElement = -1;
      c.rampStalled = false;
    }
  }
}

void ParticleSimulation::UpdateChainScratch() {
  size_t longest = 0;
  for (const Chain& c : _chains) longest = std::max(longest, c.restLengths.size());
  _chainSolver.Reserve(static_cast<int>(longest));
  RefreshNeighbours();
}

void ParticleSimulation::RefreshNeighbours() {
  for (Attachment& a : _attachments) a.neighbour = NeighbourInChain(a.particle);
}

int ParticleSimulation::ElementCount() const {
  int count = 0;
  for (const Chain& c : _chains) count += static_cast<int>(c.restLengths.size());
  return count;
}

ParticleElement ParticleSimulation::Element(int element) const {
  for (const Chain& c : _chains) {
    const int size = static_cast<int>(c.restLengths.size());
    if (element < size) {
      return {c.particles[element], c.particles[element + 1], c.restLengths[element]};
    }
    element -= size;
  }
  return {};
}

float ParticleSimulation::LargestStretch(int chain) const {
  float largest = 0.0f;
  const int first = chain < 0 ? 0 : chain;
  const int end = chain < 0 ? ChainCount() : std::min(chain + 1, ChainCount());
  for (int c = first; c < end; ++c) {
    const Chain& ch = _chains[static_cast<size_t>(c)];
    for (size_t e = 0; e < ch.restLengths.size(); ++e) {
      const float length = glm::length(_positions[ch.particles[e + 1]] - _positions[ch.particles[e]]);
      largest = std::max(largest, length / ch.restLengths[e] - 1.0f);
    }
  }
  return largest;
}

void ParticleSimulation::SetRestLength(int element, float restLength) {
  for (Chain& c : _chains) {
    const int size = static_cast<int>(c.restLengths.size());
    if (element < size) {
      c.restLengths[element] = restLength;
      return;
    }
    element -= size;
  }
}

float ParticleSimulation::ElementTension(int element) const {
  if (_lastH <= 0.0f) return 0.0f;
  for (const Chain& c : _chains) {
    const int size = static_cast<int>(c.restLengths.size());
    if (element < size) return -c.lambdas[element] / (_lastH * _lastH);
    element -= size;
  }
  return 0.0f;
}

int ParticleSimulation::Tear(int element) {
  const int requested = element;
  int chainIndex = 0;
  for (; chainIndex < ChainCount(); ++chainIndex) {
    const int size = static_cast<int>(_chains[chainIndex].restLengths.size());
    if (element >= 0 && element < size) break;
    element -= size;
  }
  if (chainIndex >= ChainCount()) {
    Log::Error("ParticleSimulation::Tear: no element " + std::to_string(requested));
    return -1;
  }
  FlushVelocities();
  const int split = _chains[chainIndex].particles[element];
  // The two halves of the torn particle each carry half its mass.
  const float w = _inverseMasses[split] * 2.0f;
  _inverseMasses[split] = w;
  const int twin = AddParticle(_positions[split], w, _radii[split], _phases[split]);
  _previous[twin] = _previous[split];
  _velocities[twin] = _velocities[split];
  _restPositions[twin] = _restPositions[split];

  Chain tail;
  Chain& head = _chains[chainIndex];
  // A pending winch lands whole.
  if (head.rampElement >= 0) head.restLengths[head.rampElement] = head.rampTo;
  head.rampElement = -1;
  head.rampStalled = false;
  tail.maxBending = head.maxBending;
  tail.particles.push_back(twin);
  tail.particles.insert(tail.particles.end(), head.particles.begin() + element + 1,
                        head.particles.end());
  tail.restLengths.assign(head.restLengths.begin() + element, head.restLengths.end());
  tail.lambdas.assign(head.lambdas.begin() + element, head.lambdas.end());
  head.particles.resize(static_cast<size_t>(element) + 1);
  head.restLengths.resize(static_cast<size_t>(element));
  head.lambdas.resize(static_cast<size_t>(element));
  head.consecutive = ChainSolver::IsConsecutive(head.particles);
  tail.consecutive = ChainSolver::IsConsecutive(tail.particles);
  int index = ChainCount();
  if (!_freeChains.empty()) {
    index = _freeChains.back();
    _freeChains.pop_back();
    _chains[static_cast<size_t>(index)] = std::move(tail);
  } else {
    _chains.push_back(std::move(tail));
  }
  RefreshNeighbours();
  return index;
}

int ParticleSimulation::NeighbourInChain(int particle) const {
  for (const Chain& c : _chains) {
    const int size = static_cast<int>(c.particles.size());
    for (int j = 0; j < size; ++j) {
      if (c.particles[j] != particle) continue;
      if (j > 0) return c.particles[j - 1];
      if (j + 1 < size) return c.particles[j + 1];
    }
  }
  return -1;
}

// ---------------------------------------------------------------- pins and bodies

void ParticleSimulation::Pin(int particle, const glm::vec3& target) {
  for (PinState& pin : _pins) {
    if (pin.particle == particle) {
      pin.target = target;
      return;
    }
  }
  _pins.push_back({particle, target, _positions[particle]});
}

void ParticleSimulation::Unpin(int particle) {
  std::erase_if(_pins, [particle](const PinState& p) { return p.particle == particle; });
}

void ParticleSimulation::HoldPin(int particle, const glm::vec3& position) {
  for (PinState& pin : _pins) {
    if (pin.particle == particle) pin.start = pin.target = position;
  }
}

bool ParticleSimulation::IsPinned(int particle) const {
  return std::any_of(_pins.begin(), _pins.end(),
                     [particle](const PinState& p) { return p.particle == particle; });
}

int ParticleSimulation::AddBody(const ParticleBody& state) {
  for (size_t i = 0; i < _bodies.size(); ++i) {
    if (!_bodyActive[i]) {
      _bodies[i] = state;
      _bodyActive[i] = 1;
      _impulses[i] = {};
      return static_cast<int>(i);
    }
  }
  _bodies.push_back(state);
  _bodyActive.push_back(1);
  _impulses.emplace_back();
  _bodyShift.emplace_back(0.0f);
  _bodyTurn.emplace_back(0.0f);
  return static_cast<int>(_bodies.size()) - 1;
}

void ParticleSimulation::RemoveBody(int body) {
  if (body < 0 || body >= static_cast<int>(_bodies.size())) return;
  std::erase_if(_attachments, [body](const Attachment& a) { return a.body == body; });
  _bodyActive[body] = 0;
  _bodies[body] = {};
}

ParticleBodyImpulse ParticleSimulation::TakeImpulse(int body) {
  const ParticleBodyImpulse impulse = _impulses[body];
  _impulses[body] = {};
  return impulse;
}

void ParticleSimulation::Attach(int particle, int body, const glm::vec3& localPoint) {
  if (body < 0 || body >= static_cast<int>(_bodies.size()) || !_bodyActive[body]) {
    Log::Error("ParticleSimulation::Attach: no body " + std::to_string(body));
    return;
  }
  Detach(particle);
  _attachments.push_back({particle, body, localPoint, NeighbourInChain(particle), glm::vec3(0.0f),
                          glm::vec3(0.0f)});
}

void ParticleSimulation::Detach(int particle) {
  std::erase_if(_attachments, [particle](const Attachment& a) { return a.particle == particle; });
}

bool ParticleSimulation::IsAttached(int particle) const {
  return std::any_of(_attachments.begin(), _attachments.end(),
                     [particle](const Attachment& a) { return a.particle == particle; });
}

void ParticleSimulation::SetColliders(std::span<const ParticleCollider> colliders) {
  _colliders.assign(colliders.begin(), colliders.end());
  _colliderLower.resize(_colliders.size());
  _colliderUpper.resize(_colliders.size());
  for (size_t i = 0; i < _colliders.size(); ++i) {
    _colliders[i].Bounds(_settings.collisionMargin, _colliderLower[i], _colliderUpper[i]);
  }
}

void ParticleSimulation::MoveCollider(int slot, const glm::vec3& center, const glm::quat& rotation,
                                      const glm::vec3& velocity) {
  if (slot < 0 || slot >= static_cast<int>(_colliders.size())) return;
  const size_t i = static_cast<size_t>(slot);
  ParticleCollider& c = _colliders[i];
  c.center = center;
  c.rotation = rotation;
  c.velocity = velocity;
  c.Bounds(_settings.collisionMargin, _colliderLower[i], _colliderUpper[i]);
}

// ---------------------------------------------------------------- stepping

void ParticleSimulation::Step(float dt, int substeps) {
  substeps = std::max(substeps, 1);
  BeginStep(substeps);
  const float h = dt / static_cast<float>(substeps);
  for (int i = 0; i < substeps; ++i) Substep(h);
  EndStep();
}

void ParticleSimulation::BeginStep(int substeps) {
  _substeps = std::max(substeps, 1);
  _substepIndex = 0;
  for (const ParticleContact& c : _contacts) _contactHead[c.particle] = -1;
  _contacts.clear();
  _contactNext.clear();
  for (PinState& pin : _pins) pin.start = _positions[pin.particle];
  RebuildSolveMasses();
}

void ParticleSimulation::RebuildSolveMasses() {
  CopyFloats(_solveInverseMasses.data(), _inverseMasses.data(), _inverseMasses.size());
  for (const PinState& pin : _pins) _solveInverseMasses[pin.particle] = 0.0f;
}

void ParticleSimulation::EndStep() {
  FlushVelocities();
  if (_hasAccelerations) {
    std::fill(_accelerations.begin(), _accelerations.end(), glm::vec3(0.0f));
    _hasAccelerations = false;
  }
}

void ParticleSimulation::RepeatSubstep() {
  if (!_repeatable || _substepIndex == 0) {
    Log::Error("ParticleSimulation::RepeatSubstep: no repeatable substep to repeat");
    return;
  }
  _repeat = true;
}

void ParticleSimulation::SaveStart() {
  CopyPoints(_start.positions, _positions);
  CopyPoints(_start.previous, _previous);
  // Pending velocities are derived from the positions again before anything reads them.
  if (!_velocitiesPending) CopyPoints(_start.velocities, _velocities);
  _start.rampRests.clear();
  _start.lambdas.clear();
  for (const Chain& c : _chains) {
    _start.rampRests.push_back(c.rampElement >= 0 ? c.restLengths[c.rampElement] : 0.0f);
    _start.lambdas.insert(_start.lambdas.end(), c.lambdas.begin(), c.lambdas.end());
  }
  _start.velocitiesPending = _velocitiesPending;
  _start.pendingH = _pendingH;
  _start.before.assign(_impulses.begin(), _impulses.end());
  _start.given.assign(_impulses.size(), ParticleBodyImpulse{});
}

void ParticleSimulation::RestoreStart() {
  CopyPoints(_positions, _start.positions);
  CopyPoints(_previous, _start.previous);
  if (!_start.velocitiesPending) CopyPoints(_velocities, _start.velocities);
  size_t lambda = 0;
  for (size_t c = 0; c < _chains.size(); ++c) {
    Chain& chain = _chains[c];
    if (chain.rampElement >= 0) chain.restLengths[chain.rampElement] = _start.rampRests[c];
    // The tensions of the solve before, which set the repeat's stiffness: left as the first
    // run made them, every repeat of a substep would stiffen the rope further.
    std::copy_n(_start.lambdas.begin() + static_cast<std::ptrdiff_t>(lambda), chain.lambdas.size(),
                chain.lambdas.begin());
    lambda += chain.lambdas.size();
  }
  _velocitiesPending = _start.velocitiesPending;
  _pendingH = _start.pendingH;
  --_substepIndex;
  // The bodies were mirrored with this simulation's last impulse in them: take it out,
  // and owe only the difference from now on.
  for (size_t b = 0; b < _bodies.size() && b < _start.given.size(); ++b) {
    if (!_bodyActive[b]) continue;
    ParticleBody& body = _bodies[b];
    const ParticleBodyImpulse& given = _start.given[b];
    body.linearVelocity -= given.linear * body.inverseMass;
    body.angularVelocity -= body.inverseInertia * given.angular;
    _impulses[b].linear -= given.linear;
    _impulses[b].angular -= given.angular;
  }
  _start.before.assign(_impulses.begin(), _impulses.end());
  _start.earlier.assign(_start.given.begin(), _start.given.end());
}

void ParticleSimulation::Substep(float h) {
  assert(h > 0.0f);
  const bool repeating = _repeat;
  if (_repeat) {
    _repeat = false;
    RestoreStart();
  } else if (_repeatable) {
    SaveStart();
  }
  _repeatChange = 0.0f;
  _lastH = h;
  for (size_t b = 0; b < _bodies.size(); ++b) {
    _bodyShift[b] = glm::vec3(0.0f);
    _bodyTurn[b] = glm::vec3(0.0f);
  }
  Integrate(h);
  PlaceConstrained(h);
  GatherContacts(h);
  // Friction before the chain solve, on the substep's own motion; after it only the
  // normal pass, so that friction does not drag particles off the lengths just solved.
  SolveContacts(h, true);
  RampRestLengths();
  MarkResting();
  SolveChains();
  ClearResting();
  SolveAttachments(h);
  SolveContacts(h, false);

  _velocitiesPending = true;
  _pendingH = h;
  if (_repeatable) {
    _start.given.resize(_impulses.size());
    for (size_t b = 0; b < _impulses.size() && b < _start.before.size(); ++b) {
      _start.given[b].linear = _impulses[b].linear - _start.before[b].linear;
      _start.given[b].angular = _impulses[b].angular - _start.before[b].angular;
      if (repeating && b < _start.earlier.size() && _bodyActive[b]) {
        const glm::vec3 change = _start.given[b].linear - _start.earlier[b].linear;
        _repeatChange = std::max(_repeatChange, glm::length(change) * _bodies[b].inverseMass);
      }
    }
  }

  RecordContacts();
  ++_substepIndex;
}

// The particle arrays are read as flat floats, four particles (twelve floats, three
// lanes) at a time; the per-particle gravity switch is spread over the lanes to match.
namespace {

// With kDerive, the velocities of the substep before are derived first, from
// (x - previous) / hBefore, in the same pass. Without kDamped, keep is 1.
template <bool kAccelerations, bool kDerive, bool kDamped>
void IntegrateLanes(int n, float* x, float* p, float* v, const float* a, const float* w,
                    const glm::vec3& gravityStep, float keep, float h, float inverseHBefore) {
  const Float4 g0{gravityStep.x, gravityStep.y, gravityStep.z, gravityStep.x};
  const Float4 g1{gravityStep.y, gravityStep.z, gravityStep.x, gravityStep.y};
  const Float4 g2{gravityStep.z, gravityStep.x, gravityStep.y, gravityStep.z};
  const Float4 keep4 = Splat4(keep), h4 = Splat4(h), one = Splat4(1.0f);
  const Float4 inverseBefore4 = Splat4(inverseHBefore);
  auto lane = [&](int f, Float4 push, Float4 movable) __attribute__((always_inline)) {
    if constexpr (kAccelerations) push = push + Load4(a + f) * h4;
    const Float4 position = Load4(x + f);
    const Float4 before = kDerive ? (position - Load4(p + f)) * inverseBefore4 : Load4(v + f);
    const Float4 free = before + push * movable;
    const Float4 velocity = kDamped ? free * keep4 : free;
    Store4(v + f, velocity);
    Store4(p + f, position);
    Store4(x + f, position + velocity * h4);
  };
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const Float4 movable = Select4(Load4(w + i) > Splat4(0.0f), one, Float4{});
    const int f = 3 * i;
    lane(f, g0, Pick4<0, 0, 4, 5>(movable, movable));
    lane(f + 4, g1, Pick4<1, 1, 6, 6>(movable, movable));
    lane(f + 8, g2, Pick4<2, 3, 7, 7>(movable, movable));
  }
  for (; i < n; ++i) {
    const float movable = w[i] > 0.0f ? 1.0f : 0.0f;
    for (int c = 0; c < 3; ++c) {
      const int f = 3 * i + c;
      const float push = kAccelerations ? gravityStep[c] + a[f] * h : gravityStep[c];
      const float before = kDerive ? (x[f] - p[f]) * inverseHBefore : v[f];
      v[f] = (before + push * movable) * keep;
      p[f] = x[f];
      x[f] += v[f] * h;
    }
  }
}

}  // namespace

void ParticleSimulation::Integrate(float h) {
  const int n = ParticleCount();
  if (n == 0) return;
  float* x = glm::value_ptr(_positions[0]);
  float* p = glm::value_ptr(_previous[0]);
  float* v = glm::value_ptr(_velocities[0]);
  const float* a = glm::value_ptr(_accelerations[0]);
  const float* w = _solveInverseMasses.data();
  const glm::vec3 gravityStep = _settings.gravity * h;
  const float keep = std::max(0.0f, 1.0f - _settings.damping * h);
  const bool derive = std::exchange(_velocitiesPending, false);
  const float inverseBefore = derive ? 1.0f / _pendingH : 0.0f;
  // Undamped (the usual rope), the scaling by keep = 1 is left out: it changes nothing.
  const auto lanes =
      keep != 1.0f ? (_hasAccelerations
                          ? (derive ? IntegrateLanes<true, true, true> : IntegrateLanes<true, false, true>)
                          : (derive ? IntegrateLanes<false, true, true> : IntegrateLanes<false, false, true>))
                   : (_hasAccelerations
                          ? (derive ? IntegrateLanes<true, true, false> : IntegrateLanes<true, false, false>)
                          : (derive ? IntegrateLanes<false, true, false> : IntegrateLanes<false, false, false>));
  lanes(n, x, p, v, a, w, gravityStep, keep, h, inverseBefore);
}

void ParticleSimulation::FlushVelocities() const {
  if (!_velocitiesPending) return;
  _velocitiesPending = false;
  const int count = 3 * ParticleCount();
  if (count == 0) return;
  const float* x = glm::value_ptr(_positions[0]);
  const float* p = glm::value_ptr(_previous[0]);
  float* v = glm::value_ptr(_velocities[0]);
  const float inverseH = 1.0f / _pendingH;
  const Float4 inverse4 = Splat4(inverseH);
  int f = 0;
  for (; f + 4 <= count; f += 4) Store4(v + f, (Load4(x + f) - Load4(p + f)) * inverse4);
  for (; f < count; ++f) v[f] = (x[f] - p[f]) * inverseH;
}

void ParticleSimulation::PlaceConstrained(float h) {
  const float t = static_cast<float>(_substepIndex + 1) / static_cast<float>(_substeps);
  const bool last = _substepIndex + 1 >= _substeps;
  for (const PinState& pin : _pins) {
    _positions[pin.particle] = last ? pin.target : pin.start + (pin.target - pin.start) * t;
  }
  // An attached particle starts each substep on its body point, where the body would
  // be at the end of the substep without the rope. For the solve it is
  // merged with the body: its inverse mass becomes that of particle and body together,
  // measured along the rope, so the chain solve sees the load it carries.
  for (Attachment& a : _attachments) {
    const ParticleBody& body = _bodies[a.body];
    a.arm = body.orientation * a.localPoint;
    const glm::vec3 point = body.PredictedPoint(a.arm, h);
    a.snapped = point;
    if (IsPinned(a.particle)) continue;
    _positions[a.particle] = point;
    const int neighbour = a.neighbour;
    glm::vec3 along = neighbour >= 0 ? point - _positions[neighbour] : glm::vec3(0.0f, 1.0f, 0.0f);
    const float length = glm::length(along);
    along = length > 1e-9f ? along / length : glm::vec3(0.0f, 1.0f, 0.0f);
    const float wBody = body.InverseMassAt(a.arm, along);
    const float wParticle = _inverseMasses[a.particle];
    float merged = 0.0f;
    if (wBody > 0.0f && wParticle > 0.0f) {
      merged = wBody * wParticle / (wBody + wParticle);
    }
    _solveInverseMasses[a.particle] = merged;
  }
}

glm::vec3 ParticleSimulation::BodyDisplacement(int body, const glm::vec3& arm) const {
  return _bodyShift[body] + glm::cross(_bodyTurn[body], arm);
}

void ParticleSimulation::ApplyBodyImpulse(int body, const glm::vec3& arm,
                                          const glm::vec3& positionalImpulse, float h) {
  const ParticleBody& state = _bodies[body];
  const glm::vec3 angular = glm::cross(arm, positionalImpulse);
  _bodyShift[body] += positionalImpulse * state.inverseMass;
  _bodyTurn[body] += state.inverseInertia * angular;
  _impulses[body].linear += positionalImpulse / h;
  _impulses[body].angular += angular / h;
}

void ParticleSimulation::GatherContacts(float h) {
  _solverContacts.clear();
  if (_colliders.empty()) return;
  const int n = ParticleCount();
  const glm::vec3* x = _positions.data();
  const glm::vec3* p = _previous.data();
  const float margin = _settings.collisionMargin;

  // Broad phase: colliders that overlap the swept bounds of the whole rope.
  glm::vec3 lower(INFINITY), upper(-INFINITY);
  float largestRadius = 0.0f;
  for (int i = 0; i < n; ++i) {
    if (!_active[i]) continue;
    lower = glm::min(lower, glm::min(x[i], p[i]));
    upper = glm::max(upper, glm::max(x[i], p[i]));
    largestRadius = std::max(largestRadius, _radii[i]);
  }
  lower -= glm::vec3(largestRadius);
  upper += glm::vec3(largestRadius);
  _candidates.clear();
  for (size_t c = 0; c < _colliders.size(); ++c) {
    if (glm::all(glm::lessThanEqual(_colliderLower[c], upper)) &&
        glm::all(glm::lessThanEqual(lower, _colliderUpper[c]))) {
      _candidates.push_back(static_cast<int>(c));
    }
  }
  if (_candidates.empty()) return;
  // Then along the rope's longest axis: the candidates sorted by where they start on it,
  // so that each particle looks only at those that start within its reach. A rope draped
  // over a row of boxes overlaps all of them, but each particle only one or two.
  const glm::vec3 extent = upper - lower;
  const int axis = extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
  std::sort(_candidates.begin(), _candidates.end(), [&](int a, int b) {
    const float la = _colliderLower[a][axis], lb = _colliderLower[b][axis];
    return la < lb || (la == lb && a < b);
  });
  _candidateStarts.clear();
  float longest = 0.0f;
  for (const int c : _candidates) {
    _candidateStarts.push_back(_colliderLower[c][axis]);
    longest = std::max(longest, _colliderUpper[c][axis] - _colliderLower[c][axis]);
  }
  const size_t candidateCount = _candidates.size();
  const float* starts = _candidateStarts.data();
  size_t hint = 0;  // the last search's answer: neighbours along a rope mostly share it

  for (int i = 0; i < n; ++i) {
    if (!_active[i]) continue;
    const float r = _radii[i];
    const glm::vec3 from = p[i];
    const glm::vec3 to = x[i];
    const glm::vec3 pl = glm::min(from, to) - glm::vec3(r);
    const glm::vec3 pu = glm::max(from, to) + glm::vec3(r);
    const glm::vec3 travel = to - from;
    float travelLength = -1.0f;  // measured for the first collider in reach
    size_t first = 0;  // a search costs more than it saves among one or two
    if (candidateCount > 2) {
      // The first candidate that starts at or after `reach`, as std::lower_bound finds it.
      const float reach = pl[axis] - longest;
      if ((hint > 0 && !(starts[hint - 1] < reach)) || (hint < candidateCount && starts[hint] < reach)) {
        hint = static_cast<size_t>(std::lower_bound(starts, starts + candidateCount, reach) - starts);
      }
      first = hint;
    }
    for (size_t k = first; k < candidateCount && starts[k] <= pu[axis]; ++k) {
      const int c = _candidates[k];
      const ParticleCollider& collider = _colliders[c];
      if (collider.phase == _phases[i]) continue;
      if (!glm::all(glm::lessThanEqual(_colliderLower[c], pu)) ||
          !glm::all(glm::lessThanEqual(pl, _colliderUpper[c]))) {
        continue;
      }
      if (travelLength < 0.0f) travelLength = glm::length(travel);
      bool found = false;
      glm::vec3 normal(0.0f), point(0.0f);
      if (travelLength > kSweepFraction * r) {
        // Conservative advancement along the substep's path: the first place where the
        // sphere touches decides the contact plane, wherever the end point landed.
        float t = 0.0f;
        for (int k = 0; k < kSweepIterations; ++k) {
          const glm::vec3 at = from + travel * t;
          const ParticleCollider::Surface s = collider.SignedDistance(at);
          const float gap = s.distance - r;
          if (gap < margin) {
            found = true;
            normal = s.normal;
            point = at - s.normal * s.distance;
            break;
          }
          t += gap / travelLength;
          if (t > 1.0f) break;
        }
      }
      if (!found) {
        const ParticleCollider::Surface s = collider.SignedDistance(to);
        if (s.distance - r < margin) {
          found = true;
          normal = s.normal;
          point = to - s.normal * s.distance;
        }
      }
      if (!found) continue;
      SolverContact contact{i, c, collider.body, normal, point, glm::vec3(0.0f), 0.0f, 0.0f};
      if (collider.body >= 0 && _bodyActive[collider.body]) {
        const ParticleBody& body = _bodies[collider.body];
        contact.arm = point - body.position;
        contact.bodyInverseMass = body.InverseMassAt(contact.arm, normal);
      } else {
        contact.body = -1;
      }
      _solverContacts.push_back(contact);
    }
  }
  (void)h;
}

void ParticleSimulation::SolveContacts(float h, bool friction) {
  glm::vec3* x = _positions.data();
  const glm::vec3* p = _previous.data();
  for (SolverContact& c : _solverContacts) {
    const int i = c.particle;
    const float wp = _solveInverseMasses[i];
    const float wb = c.bodyInverseMass;
    const float w = wp + wb;
    if (w <= 0.0f) continue;
    glm::vec3 surface = c.point;
    if (c.body >= 0) surface += BodyDisplacement(c.body, c.arm);
    const float gap = glm::dot(x[i] - surface, c.normal) - _radii[i];
    if (gap < 0.0f) {
      const float lambda = -gap / w;
      x[i] += c.normal * (wp * lambda);
      if (c.body >= 0) ApplyBodyImpulse(c.body, c.arm, -c.normal * lambda, h);
      c.normalLambda += lambda;
    }
    if (!friction || c.normalLambda <= 0.0f) continue;
    // Coulomb friction on the substep's displacement relative to the surface: static
    // while the tangential impulse stays within mu times the normal one.
    const ParticleCollider& collider = _colliders[c.collider];
    glm::vec3 surfaceMove = collider.velocity * h;
    if (c.body >= 0) {
      surfaceMove = _bodies[c.body].PointVelocity(c.point) * h + BodyDisplacement(c.body, c.arm);
    }
    const glm::vec3 relative = (x[i] - p[i]) - surfaceMove;
    const glm::vec3 tangential = relative - c.normal * glm::dot(relative, c.normal);
    const float slip = glm::length(tangential);
    if (slip <= 1e-9f) continue;
    const float needed = slip / w;
    const float allowed = collider.friction * c.normalLambda;
    const float lambda = std::min(needed, allowed);
    const glm::vec3 direction = tangential / slip;
    x[i] -= direction * (wp * lambda);
    if (c.body >= 0) ApplyBodyImpulse(c.body, c.arm, direction * lambda, h);
  }
}

// Particles that a static surface holds after the contact pass, or that lie within
// kRestingGap of it, slide on it in the chain solve (see ChainSolver::Solve): the
// surface and the rope's lengths are met together.
// Moving bodies keep to the contact passes, which share the correction with them.
void ParticleSimulation::MarkResting() {
  _resting.clear();
  for (const SolverContact& c : _solverContacts) {
    if (c.body >= 0) continue;
    if (c.normalLambda <= 0.0f &&
        glm::dot(_positions[c.particle] - c.point, c.normal) - _radii[c.particle] > kRestingGap) {
      continue;
    }
    glm::vec3& normal = _contactNormals[c.particle];
    if (normal != glm::vec3(0.0f)) continue;
    normal = c.normal;
    _resting.push_back(c.particle);
  }
}

void ParticleSimulation::ClearResting() {
  for (const int p : _resting) _contactNormals[p] = glm::vec3(0.0f);
}

void ParticleSimulation::SolveChains() {
  const float h = _lastH;
  const float compliance = _settings.stretchCompliance / (h * h);
  _chainSolver.SetBendingStep(kBendingSpeed * h);
  for (Chain& chain : _chains) {
    chain.heldStraight =
        _chainSolver.Solve(_positions.data(), _solveInverseMasses.data(), chain.particles,
                           chain.restLengths, compliance, chain.lambdas, chain.maxBending,
                           chain.consecutive, _previous.data(),
                           _resting.empty() ? nullptr : _contactNormals.data());
  }
}

void ParticleSimulation::SolveAttachments(float h) {
  for (const Attachment& a : _attachments) {
    const ParticleBody& body = _bodies[a.body];
    glm::vec3& x = _positions[a.particle];
    const bool pinned = _solveInverseMasses[a.particle] == 0.0f && IsPinned(a.particle);
    if (!pinned) {
      // The solve moved particle and body together by `moved`: the body's share is
      // the impulse that moves its point that far.
      const glm::vec3 moved = x - a.snapped;
      const float distance = glm::length(moved);
      if (distance > 0.0f) {
        const glm::vec3 direction = moved / distance;
        const float wBody = body.InverseMassAt(a.arm, direction);
        if (wBody > 0.0f) ApplyBodyImpulse(a.body, a.arm, direction * (distance / wBody), h);
      }
    }
    // Then close what is left of the gap, particle and body sharing by inverse mass.
    const glm::vec3 target = a.snapped + BodyDisplacement(a.body, a.arm);
    const glm::vec3 gap = x - target;
    const float distance = glm::length(gap);
    if (distance <= 1e-9f) continue;
    const glm::vec3 direction = gap / distance;
    const float wParticle = pinned ? 0.0f : _inverseMasses[a.particle];
    const float wBody = body.InverseMassAt(a.arm, direction);
    if (wParticle + wBody <= 0.0f) continue;
    const float lambda = distance / (wParticle + wBody);
    x -= direction * (wParticle * lambda);
    ApplyBodyImpulse(a.body, a.arm, direction * lambda, h);
  }
}

void ParticleSimulation::RecordContacts() {
  const glm::vec3* x = _positions.data();
  for (const SolverContact& c : _solverContacts) {
    glm::vec3 surface = c.point;
    if (c.body >= 0) surface += BodyDisplacement(c.body, c.arm);
    const float distance = glm::dot(x[c.particle] - surface, c.normal) - _radii[c.particle];
    const int registryIndex = _colliders[c.collider].index;
    int slot = _contactHead[c.particle];
    while (slot >= 0 && _contacts[slot].collider != registryIndex) slot = _contactNext[slot];
    if (slot < 0) {
      slot = static_cast<int>(_contacts.size());
      _contacts.emplace_back();
      _contactNext.push_back(_contactHead[c.particle]);
      _contactHead[c.particle] = slot;
    }
    _contacts[slot] = {c.particle, registryIndex, distance, c.normal, surface};
  }
}

}  // namespace airlift
