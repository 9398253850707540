#include "engine/rope/particle_solver.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/rigid_body_adapter.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_collider.h"

namespace airlift {

static const TypeRegistration<ParticleSolver> registration("ParticleSolver");

namespace {

// The enabled solvers of one scene, for the rope system.
struct SolverList final : SceneService {
  explicit SolverList(Scene&) {}
  std::vector<Ref<ParticleSolver>> solvers;
};

// The rotation a body turning at `angularVelocity` makes in `t` seconds.
glm::quat Turn(const glm::vec3& angularVelocity, float t) {
  const float angle = glm::length(angularVelocity) * t;
  if (angle <= 1e-9f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return glm::angleAxis(angle, angularVelocity / (angle / t));
}

}  // namespace

void ParticleSolver::Describe(TypeBuilder<ParticleSolver>& t) {
  t.Base<Behaviour>()
      .Field("substeps", &ParticleSolver::substeps)
      .Field("damping", &ParticleSolver::damping)
      .Field("collisionMargin", &ParticleSolver::collisionMargin)
      .Field("stretchCompliance", &ParticleSolver::stretchCompliance)
      .Field("gravity", &ParticleSolver::gravity);
}

std::span<const Ref<ParticleSolver>> ParticleSolver::InScene(Scene& scene) {
  return scene.Service<SolverList>().solvers;
}

void ParticleSolver::ReserveInScene(Scene& scene, int solvers) {
  scene.Service<SolverList>().solvers.reserve(static_cast<size_t>(std::max(solvers, 0)));
}

void ParticleSolver::Awake() { Reserve(); }

void ParticleSolver::Reserve() {
  _sim.Reserve(kReservedParticles, kReservedBodies, kReservedColliders);
  _actors.reserve(2);
  _bodies.reserve(kReservedBodies);
  // Every body whose colliders are near the rope moves some: a ragdoll brings a dozen.
  _movers.reserve(kReservedColliders);
  _followedPins.reserve(kReservedBodies);
  _found.reserve(kReservedColliders);
  _colliders.reserve(kReservedColliders);
  _followedColliders.reserve(kReservedColliders);
  _listeners.reserve(2);
}

void ParticleSolver::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<SolverList>().solvers.emplace_back(this);
}

void ParticleSolver::OnDisable() {
  if (Scene* scene = GetScene()) {
    std::erase_if(scene->Service<SolverList>().solvers,
                  [this](const Ref<ParticleSolver>& s) { return !s || s.Get() == this; });
  }
}

int ParticleSolver::AddCollisionListener(CollisionHandler handler) {
  return AddCollisionListener(std::make_shared<const CollisionHandler>(std::move(handler)));
}

int ParticleSolver::AddCollisionListener(std::shared_ptr<const CollisionHandler> handler) {
  _listeners.push_back({_nextListener, std::move(handler)});
  return _nextListener++;
}

void ParticleSolver::RemoveCollisionListener(int id) {
  // Cleared, not erased, so that removal inside a handler keeps the dispatch loop valid.
  for (Listener& l : _listeners) {
    if (l.id == id) l.handler.reset();
  }
}

// Before the first step the frame is the object's current pose, so a rope built then is
// built where it is placed.
glm::vec3 ParticleSolver::ToSolver(const glm::vec3& world) const {
  if (!_framed) return glm::conjugate(GetTransform().Rotation()) * (world - GetTransform().Position());
  return glm::conjugate(_rotation) * (world - _origin);
}
glm::vec3 ParticleSolver::ToWorld(const glm::vec3& solver) const {
  if (!_framed) return GetTransform().Rotation() * solver + GetTransform().Position();
  return _rotation * solver + _origin;
}
glm::vec3 ParticleSolver::DirectionToSolver(const glm::vec3& world) const {
  return glm::conjugate(_framed ? _rotation : GetTransform().Rotation()) * world;
}
glm::vec3 ParticleSolver::DirectionToWorld(const glm::vec3& solver) const {
  return (_framed ? _rotation : GetTransform().Rotation()) * solver;
}

void ParticleSolver::CaptureFrame() {
  _origin = GetTransform().Position();
  _rotation = GetTransform().Rotation();
  _framed = true;
}

int ParticleSolver::BodySlot(RigidBody& body) {
  for (const BodyLink& link : _bodies) {
    if (link.body.Get() == &body) return link.slot;
  }
  ParticleBody state;
  RigidBodyAdapter::Mirror(body, _origin, _rotation, state);
  const int slot = _sim.AddBody(state);
  _bodies.push_back({Ref<RigidBody>(&body), slot});
  return slot;
}

bool ParticleSolver::SharesBodyWith(const ParticleSolver& other) const {
  for (const BodyLink& mine : _bodies) {
    const RigidBody* body = mine.body.Get();
    if (body == nullptr || body->InverseMass() <= 0.0f) continue;
    for (const BodyLink& theirs : other._bodies) {
      if (theirs.body.Get() == body) return true;
    }
  }
  return false;
}

void ParticleSolver::AddActor(RopeActor& actor) {
  for (const Ref<RopeActor>& a : _actors) {
    if (a.Get() == &actor) return;
  }
  _actors.emplace_back(&actor);
}

void ParticleSolver::RemoveActor(RopeActor& actor) {
  std::erase_if(_actors, [&](const Ref<RopeActor>& a) { return a.Get() == &actor || !a; });
}

void ParticleSolver::MirrorBodies() {
  for (size_t i = 0; i < _bodies.size();) {
    RigidBody* body = _bodies[i].body.Get();
    if (body == nullptr) {
      _sim.RemoveBody(_bodies[i].slot);
      _bodies.erase(_bodies.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    RigidBodyAdapter::Mirror(*body, _origin, _rotation, _sim.Body(_bodies[i].slot));
    ++i;
  }
}

void ParticleSolver::ApplyImpulses() {
  for (const BodyLink& link : _bodies) {
    const ParticleBodyImpulse impulse = _sim.TakeImpulse(link.slot);
    if (RigidBody* body = link.body.Get()) RigidBodyAdapter::Apply(*body, _rotation, impulse);
  }
}

int ParticleSolver::MoverOf(RigidBody& body) {
  for (size_t i = 0; i < _movers.size(); ++i) {
    if (_movers[i].body.Get() == &body) return static_cast<int>(i);
  }
  const Transform& t = body.GetTransform();
  Mover m;
  m.body.Reset(&body);
  m.objectPosition = t.Position();
  m.objectRotation = t.Rotation();
  m.position = m.objectPosition;
  m.rotation = m.objectRotation;
  m.centerOfMass = body.WorldCenterOfMass();
  m.velocity = glm::vec3(0.0f);
  m.angularVelocity = glm::vec3(0.0f);
  _movers.push_back(m);
  return static_cast<int>(_movers.size()) - 1;
}

void ParticleSolver::FollowPin(int particle, RigidBody& body, const Transform& target) {
  const int mover = MoverOf(body);
  const Mover& m = _movers[static_cast<size_t>(mover)];
  _followedPins.push_back({particle, mover, glm::conjugate(m.objectRotation) * (target.Position() - m.objectPosition)});
}

// Broad phase through the physics world's bounds query over the rope's swept box, then
// each collider of an object with a RopeCollider, its shape in solver space. Colliders on
// bodies are then moved with them every substep (FollowBodies). Buffers are kept, so a step
// allocates nothing once they have grown.
void ParticleSolver::GatherColliders(float dt) {
  _colliders.clear();
  _followedColliders.clear();
  Scene* scene = GetScene();
  Physics* physics = scene != nullptr ? scene->FindService<Physics>() : nullptr;
  const int n = _sim.ParticleCount();
  if (physics == nullptr || n == 0) {
    _sim.SetColliders(_colliders);
    return;
  }
  glm::vec3 lower(INFINITY), upper(-INFINITY);
  float reach = 0.0f;
  const auto x = _sim.Positions();
  const auto v = _sim.Velocities();
  const auto r = _sim.Radii();
  const auto phases = _sim.Phases();
  // The phase every particle has, if they share one: colliders of it touch none of them.
  int sharedPhase = 0;
  bool oneFound = false, onePhase = true;
  for (int i = 0; i < n; ++i) {
    if (!_sim.IsActive(i)) continue;
    onePhase = onePhase && (!oneFound || phases[i] == sharedPhase);
    sharedPhase = phases[i];
    oneFound = true;
    const glm::vec3 w = ToWorld(x[i]);
    lower = glm::min(lower, w);
    upper = glm::max(upper, w);
    reach = std::max(reach, r[i] + glm::length(v[i]) * dt);
  }
  if (!(lower.x <= upper.x)) {
    _sim.SetColliders(_colliders);
    return;
  }
  const glm::vec3 grow(reach + collisionMargin);
  physics->QueryAabb(lower - grow, upper + grow, _found, Physics::kAllLayers, false);
  for (Collider* collider : _found) {
    RopeCollider* rope = collider->Owner().GetComponent<RopeCollider>();
    if (rope == nullptr || !rope->IsLive() || (onePhase && rope->phase == sharedPhase)) continue;
    const int index = rope->IndexOf(*collider);
    if (index < 0) continue;
    const ColliderGeometry g = collider->Geometry();
    ParticleCollider c;
    c.shape = g.shape == ColliderShape::Sphere    ? ParticleColliderShape::Sphere
              : g.shape == ColliderShape::Capsule ? ParticleColliderShape::Capsule
                                                  : ParticleColliderShape::Box;
    c.center = ToSolver(g.center);
    c.rotation = glm::conjugate(_rotation) * g.rotation;
    c.halfExtents = g.halfExtents;
    c.radius = g.radius;
    c.halfHeight = g.halfHeight;
    c.index = index;
    c.phase = rope->phase;
    c.friction = collider->Friction();
    if (RigidBody* body = collider->AttachedRigidBody()) {
      if (body->Owner().GetComponent<RigidBodyAdapter>() != nullptr && body->InverseMass() > 0.0f) {
        c.body = BodySlot(*body);
      } else {
        c.velocity = DirectionToSolver(body->Velocity());
      }
      const int mover = MoverOf(*body);
      const Mover& m = _movers[static_cast<size_t>(mover)];
      const glm::quat inverse = glm::conjugate(m.objectRotation);
      _followedColliders.push_back({static_cast<int>(_colliders.size()), mover,
                                    inverse * (g.center - m.objectPosition), inverse * g.rotation});
    }
    _colliders.push_back(c);
  }
  _found.clear();
  _sim.SetColliders(_colliders);
}

void ParticleSolver::FollowBodies(float ahead, float remaining) {
  if (_movers.empty()) return;
  for (Mover& m : _movers) {
    const RigidBody* body = m.body.Get();
    if (body == nullptr) continue;  // gone: what follows it stays where it was last
    const glm::vec3 com = body->WorldCenterOfMass();
    const glm::vec3 position = body->Position();
    const glm::quat rotation = body->Rotation();
    if (body->isKinematic && !body->IsGliding()) {
      // A Transform written by code: the world teleports the body there at its next step.
      m.position = m.objectPosition;
      m.rotation = m.objectRotation;
      m.centerOfMass = com + (m.position - position);
      m.velocity = glm::vec3(0.0f);
      m.angularVelocity = glm::vec3(0.0f);
      continue;
    }
    if (body->isKinematic) {
      // MovePosition, MoveRotation: the body glides to its Transform at an even pace over the
      // fixed step.
      const float t = remaining > ahead ? ahead / remaining : 1.0f;
      m.position = position + (m.objectPosition - position) * t;
      m.rotation = glm::normalize(glm::slerp(rotation, m.objectRotation, t));
      m.centerOfMass = com + (m.position - position);
      m.velocity = remaining > 0.0f ? (m.objectPosition - position) / remaining : glm::vec3(0.0f);
      const glm::quat turn = m.objectRotation * glm::conjugate(rotation);
      const float angle = 2.0f * std::acos(std::clamp(std::abs(turn.w), 0.0f, 1.0f));
      const glm::vec3 axis(turn.x, turn.y, turn.z);
      const float sine = glm::length(axis);
      m.angularVelocity = remaining > 0.0f && sine > 1e-9f
                              ? axis / sine * (turn.w < 0.0f ? -angle : angle) / remaining
                              : glm::vec3(0.0f);
      continue;
    }
    // A dynamic body: where the world's integration takes it `ahead` seconds from now.
    m.velocity = body->Velocity();
    m.angularVelocity = body->AngularVelocity();
    const glm::vec3 velocity = m.velocity + body->PendingAcceleration() * ahead;
    const glm::quat turn = Turn(m.angularVelocity, ahead);
    m.centerOfMass = com + velocity * ahead;
    m.position = m.centerOfMass + turn * (position - com);
    m.rotation = glm::normalize(turn * rotation);
  }
  for (const FollowedCollider& f : _followedColliders) {
    const Mover& m = _movers[static_cast<size_t>(f.mover)];
    if (!m.body) continue;
    const glm::vec3 center = m.position + m.rotation * f.center;
    const glm::vec3 velocity = m.velocity + glm::cross(m.angularVelocity, center - m.centerOfMass);
    _sim.MoveCollider(f.slot, ToSolver(center), glm::conjugate(_rotation) * (m.rotation * f.rotation),
                      DirectionToSolver(velocity));
  }
  for (const FollowedPin& f : _followedPins) {
    const Mover& m = _movers[static_cast<size_t>(f.mover)];
    if (!m.body) continue;
    _sim.HoldPin(f.particle, ToSolver(m.position + m.rotation * f.point));
  }
}

void ParticleSolver::BeginStep(float dt, int substepCount) {
  CaptureFrame();
  _stepTime = dt;
  _substep = 0;
  ParticleSimulationSettings& s = _sim.Settings();
  s.gravity = DirectionToSolver(gravity);
  s.damping = damping;
  s.collisionMargin = collisionMargin;
  _movers.clear();
  _followedPins.clear();
  s.stretchCompliance = std::max(0.0f, stretchCompliance);
  for (size_t i = 0; i < _actors.size(); ++i) {
    if (RopeActor* actor = _actors[i].Get()) actor->BeforeStep(*this);
  }
  GatherColliders(dt);
  MirrorBodies();
  _sim.BeginStep(substepCount);
}

void ParticleSolver::RunSubstep(float h, float ahead, float remaining) {
  // A repeated substep (ropes sharing bodies, rope_coupling.h) is the same moment again: the
  // bodies have not moved since, only their velocities changed by the other ropes' impulses.
  const bool repeat = _sim.RepeatPending();
  if (!repeat) {
    FollowBodies(ahead, remaining);
    MirrorBodies();
  } else {
    // Between the runs of a substep only the other ropes' impulses act on the bodies: their
    // poses, masses and accelerations are as mirrored for the first run.
    bool gone = false;
    for (const BodyLink& link : _bodies) {
      if (const RigidBody* body = link.body.Get()) {
        RigidBodyAdapter::MirrorVelocities(*body, _rotation, _sim.Body(link.slot));
      } else {
        gone = true;
      }
    }
    if (gone) MirrorBodies();
  }
  _sim.Substep(h);
  ApplyImpulses();
  if (!repeat) ++_substep;
}

// Coupled: the bodies moved since the last substep, and move by h after this one.
void ParticleSolver::Substep(float h) {
  RunSubstep(h, h, _stepTime - h * static_cast<float>(_substep));
}

void ParticleSolver::EndStep() {
  _sim.EndStep();
  if (!IsLive()) return;
  for (size_t i = 0; i < _actors.size(); ++i) {
    if (RopeActor* actor = _actors[i].Get()) actor->AfterStep(*this);
  }
  const std::span<const ParticleContact> contacts = _sim.Contacts();
  for (size_t i = 0; i < _listeners.size(); ++i) {
    if (const std::shared_ptr<const CollisionHandler> handler = _listeners[i].handler) {
      (*handler)(*this, contacts);  // held here: it survives its own removal
    }
  }
  std::erase_if(_listeners, [](const Listener& l) { return !l.handler; });
}

// On its own: the bodies stand still during the rope's substeps and move by dt afterwards, so
// substep k meets them where they will be k + 1 substeps into the step.
void ParticleSolver::Step(float dt) {
  const int n = std::max(1, substeps);
  BeginStep(dt, n);
  const float h = dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i) RunSubstep(h, h * static_cast<float>(i + 1), dt);
  EndStep();
}

}  // namespace airlift
