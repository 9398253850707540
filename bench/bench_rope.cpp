// One rope of N particles, 0.1 m apart and 0.1 kg each, pinned at its top, a 10 kg
// box hanging from its free end; each iteration is one 1/60 s step of 8 substeps.
// BM_AirliftRopeContacts drapes such a rope over 20 boxes through the scene components.
// Our solver (one constraint iteration per substep, the box a Bullet rigid body
// advanced by h after every rope substep) against Bullet's own soft-body rope.

#include <benchmark/benchmark.h>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/fixed_step_updater.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/particle_simulation.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rigid_body_adapter.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "engine/rope/rope_collider.h"
#include "engine/rope/rope_system.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kSubsteps = 8;
constexpr float kSpacing = 0.1f;
constexpr float kParticleMass = 0.1f;
constexpr float kRadius = 0.05f;
constexpr float kBoxMass = 10.0f;
constexpr float kBoxHalf = 0.25f;
constexpr int kSettleSteps = 120;  // 2 s

// FNV-1a over the bits of the particles' positions: the settled state, shown as the
// benchmark's label, so that a change meant to keep results can be checked to keep them.
void MixPositions(std::uint64_t& hash, std::span<const glm::vec3> positions) {
  for (const glm::vec3& p : positions) {
    unsigned char bytes[sizeof(glm::vec3)];
    std::memcpy(bytes, &p, sizeof bytes);
    for (const unsigned char b : bytes) {
      hash ^= b;
      hash *= 0x100000001b3ull;
    }
  }
}

void LabelState(benchmark::State& state, std::uint64_t hash) {
  char text[32];
  std::snprintf(text, sizeof text, "state %016llx", static_cast<unsigned long long>(hash));
  state.SetLabel(text);
}

constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;

glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btVector3 ToBullet(const glm::vec3& v) { return {v.x, v.y, v.z}; }

std::unique_ptr<btRigidBody> MakeBox(btCollisionShape& shape, const btVector3& centre) {
  btVector3 inertia(0, 0, 0);
  shape.calculateLocalInertia(kBoxMass, inertia);
  btRigidBody::btRigidBodyConstructionInfo info(kBoxMass, nullptr, &shape, inertia);
  info.m_startWorldTransform.setIdentity();
  info.m_startWorldTransform.setOrigin(centre);
  auto body = std::make_unique<btRigidBody>(info);
  body->setActivationState(DISABLE_DEACTIVATION);
  return body;
}

// The body as the rope sees it, read from Bullet before each substep.
void Mirror(const btRigidBody& body, airlift::ParticleBody& state) {
  const btTransform& pose = body.getCenterOfMassTransform();
  const btQuaternion q = pose.getRotation();
  state.position = ToGlm(pose.getOrigin());
  state.orientation = glm::quat(q.w(), q.x(), q.y(), q.z());
  state.linearVelocity = ToGlm(body.getLinearVelocity());
  state.angularVelocity = ToGlm(body.getAngularVelocity());
  state.inverseMass = body.getInvMass();
  state.acceleration = ToGlm(body.getGravity());
  const btMatrix3x3& m = body.getInvInertiaTensorWorld();
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) state.inverseInertia[col][row] = m[row][col];
  }
}

struct RigidWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  RigidWorld() { world.setGravity(btVector3(0, -9.81f, 0)); }
};

void BM_AirliftRope(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  RigidWorld rigid;
  btBoxShape boxShape(btVector3(kBoxHalf, kBoxHalf, kBoxHalf));
  const float bottom = -kSpacing * static_cast<float>(n - 1);
  auto box = MakeBox(boxShape, btVector3(0, bottom - kBoxHalf, 0));
  rigid.world.addRigidBody(box.get());

  airlift::ParticleSimulation sim;
  sim.Reserve(n);
  std::vector<int> ids;
  for (int i = 0; i < n; ++i) {
    ids.push_back(sim.AddParticle({0, -kSpacing * static_cast<float>(i), 0}, 1.0f / kParticleMass,
                                  kRadius, 1));
  }
  sim.AddChain(ids, std::vector<float>(n - 1, kSpacing));
  sim.Pin(ids.front(), {0, 0, 0});
  airlift::ParticleBody mirror;
  Mirror(*box, mirror);
  const int body = sim.AddBody(mirror);
  sim.Attach(ids.back(), body, {0, kBoxHalf, 0});

  const float h = kDt / kSubsteps;
  auto step = [&] {
    sim.BeginStep(kSubsteps);
    for (int s = 0; s < kSubsteps; ++s) {
      Mirror(*box, sim.Body(body));
      sim.Substep(h);
      const airlift::ParticleBodyImpulse impulse = sim.TakeImpulse(body);
      box->applyCentralImpulse(ToBullet(impulse.linear));
      box->applyTorqueImpulse(ToBullet(impulse.angular));
      rigid.world.stepSimulation(h, 0);
    }
    sim.EndStep();
  };
  for (int i = 0; i < kSettleSteps; ++i) step();
  const float stretch = sim.LargestStretch();
  std::uint64_t hash = kHashStart;
  MixPositions(hash, sim.Positions());
  LabelState(state, hash);

  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    step();
    benchmark::DoNotOptimize(sim.Positions().data());
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  state.counters["stretch"] = stretch;
  state.counters["ns_per_particle_substep"] =
      ns / (static_cast<double>(state.iterations()) * n * kSubsteps);
  rigid.world.removeRigidBody(box.get());
}

// The box alone, stepped as BM_AirliftRope steps it (mirrored, eight Bullet substeps a
// step), without a rope: the fixed part of BM_AirliftRope's cost, which dominates at
// small N.
void BM_BoxStepOnly(benchmark::State& state) {
  RigidWorld rigid;
  btBoxShape boxShape(btVector3(kBoxHalf, kBoxHalf, kBoxHalf));
  auto box = MakeBox(boxShape, btVector3(0, -kBoxHalf, 0));
  rigid.world.addRigidBody(box.get());
  airlift::ParticleBody mirror;
  const float h = kDt / kSubsteps;
  for (auto _ : state) {
    for (int s = 0; s < kSubsteps; ++s) {
      Mirror(*box, mirror);
      benchmark::DoNotOptimize(mirror);
      box->applyCentralImpulse(btVector3(0, 0, 0));
      rigid.world.stepSimulation(h, 0);
    }
  }
  rigid.world.removeRigidBody(box.get());
}

// Bullet's soft-body rope with the same layout, pin and box, at `iterations` position
// iterations.
struct BulletRope {
  btSoftBodyRigidBodyCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btBoxShape boxShape{btVector3(kBoxHalf, kBoxHalf, kBoxHalf)};
  std::unique_ptr<btRigidBody> box;
  btSoftBody* rope = nullptr;

  BulletRope(int n, int iterations) {
    const btVector3 gravity(0, -9.81f, 0);
    world.setGravity(gravity);
    btSoftBodyWorldInfo& info = world.getWorldInfo();
    info.m_gravity = gravity;
    info.m_broadphase = &broadphase;
    info.m_dispatcher = &dispatcher;
    info.m_sparsesdf.Initialize();
    const float bottom = -kSpacing * static_cast<float>(n - 1);
    // CreateRope makes res + 2 nodes; fixeds bit 1 pins the first one.
    rope = btSoftBodyHelpers::CreateRope(info, btVector3(0, 0, 0), btVector3(0, bottom, 0), n - 2, 1);
    for (int i = 1; i < n; ++i) rope->setMass(i, kParticleMass);
    rope->m_materials[0]->m_kLST = 1;
    rope->m_cfg.kDP = 0;
    rope->m_cfg.kAHR = 1;
    rope->m_cfg.piterations = iterations;
    rope->getCollisionShape()->setMargin(kRadius);
    world.addSoftBody(rope);
    box = MakeBox(boxShape, btVector3(0, bottom - kBoxHalf, 0));
    world.addRigidBody(box.get());
    rope->appendAnchor(n - 1, box.get(), true);
  }
  ~BulletRope() {
    world.removeRigidBody(box.get());
    world.removeSoftBody(rope);
    delete rope;
  }
  void Step() { world.stepSimulation(kDt, kSubsteps, kDt / kSubsteps); }
  float Stretch() const {
    float stretch = 0.0f;
    for (int i = 0; i < rope->m_links.size(); ++i) {
      const btSoftBody::Link& link = rope->m_links[i];
      stretch = std::max(stretch, (link.m_n[0]->m_x - link.m_n[1]->m_x).length() / link.m_rl - 1.0f);
    }
    return stretch;
  }
};

// Settles Bullet's rope, then times its steps; the stretch is the settled one.
void TimeBulletRope(benchmark::State& state, BulletRope& bullet) {
  for (int i = 0; i < kSettleSteps; ++i) bullet.Step();
  const float stretch = bullet.Stretch();
  for (auto _ : state) {
    bullet.Step();
    benchmark::DoNotOptimize(bullet.rope->m_nodes[0].m_x);
  }
  state.counters["stretch"] = stretch;
}

void BM_BulletSoftRope(benchmark::State& state) {
  BulletRope bullet(static_cast<int>(state.range(0)), 1);
  TimeBulletRope(state, bullet);
}

// Bullet at the fewest position iterations (powers of two) with which its rope, settled
// for 2 s, stays within 2 % of its length: the fair comparison, since at one iteration
// it has blown up before timing starts.
void BM_BulletSoftRopeStable(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int iterations = 1;
  for (; iterations < 256; iterations *= 2) {
    BulletRope trial(n, iterations);
    for (int i = 0; i < kSettleSteps; ++i) trial.Step();
    if (trial.Stretch() <= 0.02f) break;
  }
  BulletRope bullet(n, iterations);
  TimeBulletRope(state, bullet);
  state.counters["iterations"] = iterations;
}

// The rope through the solver component's full path: a scene with physics, a
// ParticleSolver stepped by the FixedStepUpdater, the rope draped over 20 boxes with
// RopeColliders (broad phase, contacts, collision event), a 10 kg box on its end. Each
// iteration is one engine frame of one fixed step.
void BM_AirliftRopeContacts(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  airlift::RopeSystem ropeSystem;  // the systems outlive the engine
  airlift::PhysicsSystem physicsSystem;
  airlift::Engine engine;
  engine.AddSystem(ropeSystem);
  engine.AddSystem(physicsSystem);
  airlift::Scene& scene = engine.Scenes().CreateScene("bench");
  scene.Service<airlift::Physics>().autoSimulation = false;
  scene.CreateObject("updater").AddComponent<airlift::FixedStepUpdater>();
  airlift::SceneObject& solverObject = scene.CreateObject("solver");
  auto& solver = solverObject.AddComponent<airlift::ParticleSolver>();
  solver.substeps = kSubsteps;
  const float length = kSpacing * static_cast<float>(n - 1);
  const float span = 0.8f * length;
  // 20 boxes in a row under the rope's middle part, their tops 0.1 m below it.
  for (int k = 0; k < 20; ++k) {
    airlift::SceneObject& box = scene.CreateObject("box" + std::to_string(k));
    box.GetTransform().SetPosition({-0.4f * span + 0.8f * span * (static_cast<float>(k) + 0.5f) / 20.0f, -0.35f, 0});
    box.AddComponent<airlift::BoxCollider>().size = glm::vec3(0.3f * span / 20.0f, 0.5f, 1.0f);
    box.AddComponent<airlift::RopeCollider>();
  }
  auto blueprint = std::make_shared<airlift::RopeBlueprint>();
  blueprint->thickness = kRadius;
  blueprint->resolution = 2.0f * kRadius / kSpacing;
  for (const glm::vec3& at : {glm::vec3(-0.5f * span, 0, 0), glm::vec3(0.5f * span, 0, 0)}) {
    airlift::RopeControlPoint p;
    p.position = at;
    p.mass = kParticleMass;
    p.phase = 1;
    blueprint->AddControlPoint(p);
  }
  blueprint->ClearDefaultPoints();
  blueprint->Generate();
  airlift::SceneObject& ropeObject = scene.CreateObject("rope", &solverObject);
  auto& rope = ropeObject.AddComponent<airlift::RopeActor>();
  rope.SetBlueprint(blueprint);
  airlift::SceneObject& anchor = scene.CreateObject("anchor");
  anchor.GetTransform().SetPosition({-0.5f * span, 0, 0});
  airlift::SceneObject& load = scene.CreateObject("load");
  load.GetTransform().SetPosition({0.5f * span, -kBoxHalf, 0});
  load.AddComponent<airlift::RigidBody>().mass = kBoxMass;
  load.AddComponent<airlift::BoxCollider>().size = glm::vec3(2.0f * kBoxHalf);
  airlift::SceneObject& hook = load.CreateChild("hook");
  hook.GetTransform().SetLocalPosition({0, kBoxHalf, 0});
  for (int group = 0; group < 2; ++group) {
    auto& a = ropeObject.AddComponent<airlift::ParticleAttachment>();
    a.particleGroup = group;
    a.SetTarget(group == 0 ? &anchor.GetTransform() : &hook.GetTransform());
    a.type = group == 0 ? airlift::AttachmentType::Static : airlift::AttachmentType::Dynamic;
  }
  for (int i = 0; i < kSettleSteps; ++i) engine.Frame(kDt);
  const float stretch = solver.Simulation().LargestStretch();
  std::uint64_t hash = kHashStart;
  MixPositions(hash, solver.Simulation().Positions());
  LabelState(state, hash);
  size_t contacts = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    engine.Frame(kDt);
    contacts = solver.Simulation().Contacts().size();
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  state.counters["stretch"] = stretch;
  state.counters["contacts"] = static_cast<double>(contacts);
  state.counters["ns_per_particle_substep"] =
      ns / (static_cast<double>(state.iterations()) * rope.ParticleCount() * kSubsteps);
}

}  // namespace

BENCHMARK(BM_AirliftRope)->Arg(64)->Arg(1024)->Arg(16384)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxStepOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletSoftRope)->Arg(64)->Arg(1024)->Arg(16384)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletSoftRopeStable)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AirliftRopeContacts)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- a level's ropes
// Ten ropes of 50 particles, each in its own solver and holding a 20 kg body: six hang over
// the edge of a ledge, four make a chain under a hovering kinematic body. Stepped as a level
// steps them: Engine::Frame with the rope and physics systems, coupled in 8 substeps by the
// scene's FixedStepUpdater; each iteration is one frame of one 1/60 s fixed step.


namespace {

using namespace airlift;

struct GameRopes {
  RopeSystem ropes;  // the systems outlive the engine
  PhysicsSystem physics;
  Engine engine;
  Scene* scene = nullptr;
  RigidBody* hover = nullptr;
  std::vector<RopeActor*> actors;
  int particles = 0;

  GameRopes() {
    engine.AddSystem(ropes);
    engine.AddSystem(physics);
    scene = &engine.Scenes().CreateScene("ropes");
    scene->Service<Physics>().autoSimulation = false;
    scene->CreateObject("updater").AddComponent<FixedStepUpdater>().substeps = kSubsteps;
    for (int i = 0; i < 6; ++i) {
      const float x = -12.0f + 4.0f * static_cast<float>(i);
      SceneObject& ledge = Object("ledge", {x - 1.25f, 9.8f, 0});
      ledge.AddComponent<BoxCollider>().size = {2.5f, 0.4f, 1.0f};
      ledge.AddComponent<RopeCollider>();
      SceneObject& anchor = Object("anchor", {x - 2.0f, 10.06f, 0});
      RigidBody& load = Body({x, 2.0f, 0});
      Rope({{x - 2.0f, 10.06f, 0}, {x, 10.06f, 0}, {x, 2.25f, 0}}, anchor.GetTransform(),
           AttachmentType::Static, load);
    }
    SceneObject& helicopter = Object("helicopter", {18, 45, 0});
    hover = &helicopter.AddComponent<RigidBody>();
    hover->isKinematic = true;
    helicopter.AddComponent<BoxCollider>().size = {3, 1, 1};
    helicopter.AddComponent<RopeCollider>().phase = 1;  // the ropes' own: they hang from inside it
    // Each rope starts on a hook under the body above it, exactly where the hook is.
    SceneObject* above = &helicopter.CreateChild("hook");
    above->GetTransform().SetLocalPosition({0, -0.5f, 0});
    float top = 44.5f;
    for (int i = 0; i < 4; ++i) {
      const float bottom = top - 9.8f;
      RigidBody& load = Body({18, bottom - 0.25f, 0});
      Rope({{18, top, 0}, {18, bottom, 0}}, above->GetTransform(), AttachmentType::Dynamic, load);
      above = &load.Owner().CreateChild("under");
      above->GetTransform().SetLocalPosition({0, -0.25f, 0});
      top = bottom - 0.5f;
    }
  }

  SceneObject& Object(const char* name, const glm::vec3& position) {
    SceneObject& o = scene->CreateObject(name);
    o.GetTransform().SetPosition(position);
    return o;
  }
  RigidBody& Body(const glm::vec3& position) {
    SceneObject& o = Object("load", position);
    RigidBody& body = o.AddComponent<RigidBody>();
    body.mass = 20.0f;
    o.AddComponent<BoxCollider>().size = glm::vec3(0.5f);
    // The ropes' phase, as a bot's: the ends fastened on it do not collide with it.
    o.AddComponent<RopeCollider>().phase = 1;
    o.AddComponent<RigidBodyAdapter>();
    return body;
  }
  // A rope along `path` from `start` (held by `type`) to the top of `load`.
  void Rope(std::initializer_list<glm::vec3> path, Transform& start, AttachmentType type, RigidBody& load) {
    SceneObject& solverObject = scene->CreateObject("solver");
    solverObject.AddComponent<ParticleSolver>().substeps = kSubsteps;
    SceneObject& ropeObject = scene->CreateObject("rope", &solverObject);
    auto blueprint = std::make_shared<RopeBlueprint>();
    blueprint->thickness = 0.05f;
    blueprint->resolution = 0.5f;
    for (const glm::vec3& p : path) {
      RopeControlPoint point;
      point.position = p;
      point.mass = 0.1f;
      point.phase = 1;
      blueprint->AddControlPoint(point);
    }
    blueprint->ClearDefaultPoints();
    blueprint->Generate();
    RopeActor& rope = ropeObject.AddComponent<RopeActor>();
    rope.SetBlueprint(blueprint);
    SceneObject& hook = load.Owner().CreateChild("hook");
    hook.GetTransform().SetLocalPosition({0, 0.25f, 0});
    auto& head = ropeObject.AddComponent<ParticleAttachment>();
    head.SetTarget(&start);
    head.type = type;
    auto& tail = ropeObject.AddComponent<ParticleAttachment>();
    tail.SetTarget(&hook.GetTransform());
    tail.particleGroup = rope.GroupCount() - 1;
    tail.type = AttachmentType::Dynamic;
    actors.push_back(&rope);
    particles += rope.ParticleCount();
  }
  void Frame() {
    // Hovering with a slow bob, as the helicopter does while a level is played: glided
    // there over the step, as the game moves it, not teleported.
    const float t = static_cast<float>(engine.GetTime().CurrentTime());
    hover->MovePosition({18.0f, 45.0f + 0.1f * std::sin(t), 0});
    engine.Frame(kDt);
  }
  float LargestStretch() const {
    float largest = 0.0f;
    for (const RopeActor* rope : actors) largest = std::max(largest, rope->LargestStretch());
    return largest;
  }
  int Contacts() const {
    int count = 0;
    for (const RopeActor* rope : actors) count += static_cast<int>(rope->Solver()->Simulation().Contacts().size());
    return count;
  }
};

void BM_GameRopes(benchmark::State& state) {
  GameRopes game;
  for (int i = 0; i < kSettleSteps; ++i) game.Frame();
  std::uint64_t hash = kHashStart;
  for (const RopeActor* rope : game.actors) MixPositions(hash, rope->Solver()->Simulation().Positions());
  LabelState(state, hash);
  for (auto _ : state) game.Frame();
  state.counters["particles"] = game.particles;
  state.counters["contacts"] = game.Contacts();
  state.counters["stretch"] = game.LargestStretch();
}

}  // namespace

BENCHMARK(BM_GameRopes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
