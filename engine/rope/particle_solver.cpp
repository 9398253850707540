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

// The enabled solvers of one scene, for the FixedStepUpdater.
struct SolverList final : SceneService {
  explicit SolverList(Scene&) {}
  std::vector<ParticleSolver*> solvers;
};

}  // namespace

void ParticleSolver::Describe(TypeBuilder<ParticleSolver>& t) {
  t.Base<Behaviour>()
      .Field("substeps", &ParticleSolver::substeps)
      .Field("damping", &ParticleSolver::damping)
      .Field("collisionMargin", &ParticleSolver::collisionMargin)
      .Field("stretchCompliance", &ParticleSolver::stretchCompliance)
      .Field("gravity", &ParticleSolver::gravity);
}

std::span<ParticleSolver* const> ParticleSolver::InScene(Scene& scene) {
  return scene.Service<SolverList>().solvers;
}

void ParticleSolver::Awake() { _sim.Reserve(256, 8, 64); }

void ParticleSolver::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<SolverList>().solvers.push_back(this);
}

void ParticleSolver::OnDisable() {
  if (Scene* scene = GetScene()) std::erase(scene->Service<SolverList>().solvers, this);
}

void ParticleSolver::FixedUpdate() {
  Scene* scene = GetScene();
  if (scene == nullptr || !scene->Service<Physics>().autoSimulation) return;
  Step(GetEngine()->GetTime().FixedDeltaTime());
}

int ParticleSolver::AddCollisionListener(CollisionHandler handler) {
  _listeners.push_back({_nextListener, std::move(handler)});
  return _nextListener++;
}

void ParticleSolver::RemoveCollisionListener(int id) {
  // Cleared, not erased, so that removal inside a handler keeps the dispatch loop valid.
  for (Listener& l : _listeners) {
    if (l.id == id) l.handler = nullptr;
  }
}

glm::vec3 ParticleSolver::ToSolver(const glm::vec3& world) const {
  return glm::conjugate(_rotation) * (world - _origin);
}
glm::vec3 ParticleSolver::ToWorld(const glm::vec3& solver) const { return _rotation * solver + _origin; }
glm::vec3 ParticleSolver::DirectionToSolver(const glm::vec3& world) const {
  return glm::conjugate(_rotation) * world;
}
glm::vec3 ParticleSolver::DirectionToWorld(const glm::vec3& solver) const { return _rotation * solver; }

void ParticleSolver::CaptureFrame() {
  _origin = GetTransform().Position();
  _rotation = GetTransform().Rotation();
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

// Broad phase through the physics world's bounds query over the rope's swept box, then
// each RopeCollider's shape in solver space. Buffers are kept, so a step allocates nothing
// once they have grown.
void ParticleSolver::GatherColliders(float dt) {
  _colliders.clear();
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
  for (int i = 0; i < n; ++i) {
    if (!_sim.IsActive(i)) continue;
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
    const RopeCollider* rope = collider->Owner().GetComponent<RopeCollider>();
    if (rope == nullptr || !rope->IsLive() || rope->Index() < 0 || rope->SourceCollider() != collider) continue;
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
    c.index = rope->Index();
    c.phase = rope->phase;
    c.friction = collider->Friction();
    if (RigidBody* body = collider->AttachedRigidBody()) {
      if (body->Owner().GetComponent<RigidBodyAdapter>() != nullptr && body->InverseMass() > 0.0f) {
        c.body = BodySlot(*body);
      } else {
        c.velocity = DirectionToSolver(body->Velocity());
      }
    }
    _colliders.push_back(c);
  }
  _sim.SetColliders(_colliders);
}

void ParticleSolver::BeginStep(float dt, int substepCount) {
  CaptureFrame();
  ParticleSimulationSettings& s = _sim.Settings();
  s.gravity = DirectionToSolver(gravity);
  s.damping = damping;
  s.collisionMargin = collisionMargin;
  s.stretchCompliance = std::max(0.0f, stretchCompliance);
  for (size_t i = 0; i < _actors.size(); ++i) {
    if (RopeActor* actor = _actors[i].Get()) actor->BeforeStep(*this);
  }
  GatherColliders(dt);
  MirrorBodies();
  _sim.BeginStep(substepCount);
}

void ParticleSolver::Substep(float h) {
  MirrorBodies();
  _sim.Substep(h);
  ApplyImpulses();
}

void ParticleSolver::EndStep() {
  _sim.EndStep();
  for (size_t i = 0; i < _actors.size(); ++i) {
    if (RopeActor* actor = _actors[i].Get()) actor->AfterStep(*this);
  }
  const std::span<const ParticleContact> contacts = _sim.Contacts();
  for (size_t i = 0; i < _listeners.size(); ++i) {
    if (_listeners[i].handler) {
      CollisionHandler handler = _listeners[i].handler;  // survives its own removal
      handler(*this, contacts);
    }
  }
  std::erase_if(_listeners, [](const Listener& l) { return !l.handler; });
}

void ParticleSolver::Step(float dt) {
  const int n = std::max(1, substeps);
  BeginStep(dt, n);
  const float h = dt / static_cast<float>(n);
  for (int i = 0; i < n; ++i) Substep(h);
  EndStep();
}

}  // namespace airlift
