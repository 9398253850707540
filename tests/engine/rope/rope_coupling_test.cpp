#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/rope_cursor.h"
#include "tests/engine/rope/rope_scene.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using test::PathBlueprint;

using airlift::testing::kDt;

// A headless engine with physics and ropes stepped together (a FixedStepUpdater), one scene,
// for tests that build several solvers of their own.
struct CoupledWorld {
  RopeSystem ropeSystem;  // the systems outlive the engine
  PhysicsSystem physicsSystem;
  Engine engine;
  Scene& scene;

  explicit CoupledWorld(const char* name) : scene(Start(engine, ropeSystem, physicsSystem, name)) {}

  static Scene& Start(Engine& engine, RopeSystem& ropes, PhysicsSystem& physics, const char* name) {
    engine.AddSystem(ropes);
    engine.AddSystem(physics);
    Scene& scene = engine.Scenes().CreateScene(name);
    scene.Service<Physics>().autoSimulation = false;
    scene.CreateObject("updater").AddComponent<FixedStepUpdater>();
    return scene;
  }
};

// Four 10 kg bodies hang in a chain of four 2 m ropes under a kinematic body, each rope in
// a solver of its own, the ropes coupled only through the bodies they share. The top body
// then flies off at 16 m/s^2, up and sideways, to 10 m/s.
TEST(RopeCoupling, ChainOfFourBodiesHoldsItsLengthsUnderAFlyingBody) {
  CoupledWorld world("chain");
  Engine& engine = world.engine;
  Scene& scene = world.scene;

  SceneObject& top = scene.CreateObject("top");
  auto& topBody = top.AddComponent<RigidBody>();
  topBody.isKinematic = true;
  std::vector<SceneObject*> hooks{&top};
  std::vector<RopeActor*> ropes;
  const float length = 2.0f, half = 0.25f;
  for (int k = 0; k < 4; ++k) {
    const float upper = -static_cast<float>(k) * (length + 2.0f * half);
    SceneObject& box = scene.CreateObject("box" + std::to_string(k));
    box.GetTransform().SetPosition({0, upper - length - half, 0});
    box.AddComponent<RigidBody>().mass = 10.0f;
    box.AddComponent<BoxCollider>().size = glm::vec3(2.0f * half);
    SceneObject& topHook = box.CreateChild("topHook");
    topHook.GetTransform().SetLocalPosition({0, half, 0});
    SceneObject& bottomHook = box.CreateChild("bottomHook");
    bottomHook.GetTransform().SetLocalPosition({0, -half, 0});

    SceneObject& solverObject = scene.CreateObject("solver" + std::to_string(k));
    solverObject.AddComponent<ParticleSolver>().damping = 0.1f;
    SceneObject& ropeObject = scene.CreateObject("rope" + std::to_string(k), &solverObject);
    auto& rope = ropeObject.AddComponent<RopeActor>();
    const glm::vec3 from = hooks.back()->GetTransform().Position();
    rope.SetBlueprint(PathBlueprint({from, from - glm::vec3(0, length, 0)}, 0.02f));
    for (int group = 0; group < 2; ++group) {
      auto& a = ropeObject.AddComponent<ParticleAttachment>();
      a.particleGroup = group;
      a.SetTarget(group == 0 ? &hooks.back()->GetTransform() : &topHook.GetTransform());
      a.type = AttachmentType::Dynamic;
    }
    ropes.push_back(&rope);
    hooks.push_back(&bottomHook);
  }
  auto worstStretch = [&] {
    float worst = 0.0f;
    for (RopeActor* rope : ropes) {
      const ParticleSolver& solver = *rope->Solver();
      const glm::vec3 a = solver.ToWorld(rope->ParticlePosition(rope->GroupParticle(0)));
      const glm::vec3 b = solver.ToWorld(rope->ParticlePosition(rope->GroupParticle(1)));
      worst = std::max(worst, glm::length(b - a) / rope->RestLength() - 1.0f);
    }
    return worst;
  };
  for (int f = 0; f < 120; ++f) engine.Frame(kDt);
  EXPECT_LE(worstStretch(), 0.01f) << "hanging";

  const glm::vec3 direction = glm::normalize(glm::vec3(1, 1, 0));
  glm::vec3 position(0.0f), velocity(0.0f);
  float worst = 0.0f;
  for (int f = 0; f < 120; ++f) {
    if (glm::length(velocity) < 10.0f) velocity += direction * (16.0f * kDt);
    position += velocity * kDt;
    topBody.MovePosition(position);
    engine.Frame(kDt);
    worst = std::max(worst, worstStretch());
  }
  EXPECT_LE(worst, 0.01f);
}

// A 6 kg body hangs under a kinematic body by one rope and is held to a pin beside it by
// another, each rope in a solver of its own, as a bot is at the end of a level while its other
// rope still holds it to a bot whose turn has not come. The first rope is reeled in, or the top
// flies off, or both: the pin cannot give. Reeled in against the pin the ends win; pulled away
// without end, an inextensible rope has no finite tension, and the exact solves throw the body
// between the two ropes harder every substep (10^5 m/s within three seconds). A rope that
// gives holds it at a finite tension.
struct AnchoredCase {
  const char* name;
  float length;      // m of the side rope, laid from the pin towards the body 3 m away
  float reel;        // fraction of the hanging rope's length reeled in per second
  float flySpeed;    // m/s the top reaches, flying up and sideways away from the pin
  float compliance;  // m/N of both ropes
  float maxStretch;  // of any element, against its rest length, minus 1
};

class AnchoredTest : public ::testing::TestWithParam<AnchoredCase> {};

TEST_P(AnchoredTest, ABodyBetweenAFlyingTopAndAPinIsNotFlung) {
  const AnchoredCase& c = GetParam();
  CoupledWorld world("anchored");
  Engine& engine = world.engine;
  Scene& scene = world.scene;

  SceneObject& top = scene.CreateObject("top");
  auto& topBody = top.AddComponent<RigidBody>();
  topBody.isKinematic = true;
  SceneObject& box = scene.CreateObject("box");
  const float half = 0.25f;
  box.GetTransform().SetPosition({0, -2.0f - half, 0});
  auto& body = box.AddComponent<RigidBody>();
  body.mass = 6.0f;
  box.AddComponent<BoxCollider>().size = glm::vec3(2.0f * half);
  SceneObject& hook = box.CreateChild("hook");
  hook.GetTransform().SetLocalPosition({0, half, 0});
  SceneObject& pin = scene.CreateObject("pin");
  pin.GetTransform().SetPosition({-3.0f, 0.25f - 2.0f, 0});

  std::vector<RopeActor*> ropes;
  auto makeRope = [&](const std::string& name, glm::vec3 from, glm::vec3 to, Transform& a, Transform& b,
                      AttachmentType typeA) -> SceneObject& {
    SceneObject& solverObject = scene.CreateObject("solver " + name);
    auto& solver = solverObject.AddComponent<ParticleSolver>();
    solver.damping = 0.1f;
    solver.stretchCompliance = c.compliance;
    SceneObject& ropeObject = scene.CreateObject(name, &solverObject);
    auto& rope = ropeObject.AddComponent<RopeActor>();
    rope.SetBlueprint(PathBlueprint({from, to}, 0.02f));
    for (int group = 0; group < 2; ++group) {
      auto& at = ropeObject.AddComponent<ParticleAttachment>();
      at.particleGroup = group;
      at.SetTarget(group == 0 ? &a : &b);
      at.type = group == 0 ? typeA : AttachmentType::Dynamic;
    }
    ropes.push_back(&rope);
    return ropeObject;
  };
  SceneObject& hanging = makeRope("hanging", {0, 0, 0}, {0, -2.0f, 0}, top.GetTransform(), hook.GetTransform(),
                                  AttachmentType::Dynamic);
  auto& cursor = hanging.AddComponent<RopeCursor>();
  const glm::vec3 pinAt = pin.GetTransform().Position();
  const glm::vec3 hookAt = hook.GetTransform().Position();
  const glm::vec3 side = pinAt + glm::normalize(hookAt - pinAt) * c.length;
  makeRope("side", pinAt, side, pin.GetTransform(), hook.GetTransform(), AttachmentType::Static);
  for (int f = 0; f < 60; ++f) engine.Frame(kDt);

  float fastestBody = 0.0f, fastestParticle = 0.0f, worstStretch = 0.0f;
  glm::vec3 position(0.0f), velocity(0.0f);
  const glm::vec3 away = glm::normalize(glm::vec3(1, 1, 0));
  for (int f = 0; f < 180; ++f) {
    if (glm::length(velocity) < c.flySpeed) velocity += away * (16.0f * kDt);
    position += velocity * kDt;
    topBody.MovePosition(position);
    if (c.reel > 0.0f) cursor.ChangeLength(std::max(0.5f, ropes[0]->RestLength() * (1.0f - c.reel * kDt)));
    engine.Frame(kDt);
    fastestBody = std::max(fastestBody, glm::length(body.Velocity()));
    for (RopeActor* rope : ropes) {
      const auto v = rope->Solver()->Simulation().Velocities();
      for (int p : rope->Particles()) fastestParticle = std::max(fastestParticle, glm::length(v[p]));
      worstStretch = std::max(worstStretch, rope->LargestStretch());
    }
    ASSERT_TRUE(std::isfinite(fastestParticle)) << "frame " << f;
  }
  // The body swings on ropes that stretch and give back: at most about twice the top's speed.
  EXPECT_LT(fastestBody, 2.0f * c.flySpeed + 10.0f);
  EXPECT_LT(fastestParticle, 50.0f);
  EXPECT_LT(worstStretch, c.maxStretch);
}

INSTANTIATE_TEST_SUITE_P(Moves, AnchoredTest,
                         ::testing::Values(AnchoredCase{"Reeled", 3.0f, 0.3f, 0.0f, 0.0f, 0.01f},
                                           AnchoredCase{"SlackSideReeled", 3.5f, 0.3f, 0.0f, 0.0f, 0.01f},
                                           AnchoredCase{"ReeledGiving", 3.0f, 0.3f, 0.0f, 1e-5f, 0.05f},
                                           // 18 m away from the pin in the end: the ropes must
                                           // stretch, but nothing is thrown.
                                           AnchoredCase{"TopFliesOffGiving", 3.0f, 0.0f, 10.0f, 1e-5f, 8.0f},
                                           AnchoredCase{"ReeledWhileFlyingGiving", 3.0f, 0.3f, 10.0f, 1e-5f, 16.0f}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace airlift
