// The rope sandbox played headless through its public inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/sandbox/sandbox_controller.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/core/transform.h"
#include "tests/support/scene_harness.h"

namespace airlift {
namespace {

constexpr const char* kSandbox = "scenes/sandbox.json";
const glm::vec3 kHeldAt(-1.6f, 4.2f, 0.0f);  // the handle's place in the scene file

struct Sandbox {
  testing::SceneHarness game;
  RigidBody* handle = nullptr;
  SandboxController* controller = nullptr;

  Sandbox() {
    EXPECT_TRUE(game.Load(kSandbox));
    EXPECT_FALSE(game.Log().Contains("error")) << "the sandbox loads cleanly";
    Bind();
  }
  void Bind() {
    SceneObject* object = game.Find("Handle");
    handle = object ? object->GetComponent<RigidBody>() : nullptr;
    controller = game.Find<SandboxController>();
  }
};

TEST(SandboxScene, LoadsWithARopeFromTheAnchorToTheHandle) {
  Sandbox s;
  ASSERT_NE(s.handle, nullptr);
  ASSERT_NE(s.controller, nullptr);
  auto* rope = s.game.Find<RopeActor>();
  ASSERT_NE(rope, nullptr);
  EXPECT_GT(rope->ParticleCount(), 10);
  s.game.StepSeconds(1.0);
  // Held until the first throw, with the rope's end on it and the rope hanging slack below.
  EXPECT_TRUE(s.handle->isKinematic);
  EXPECT_NEAR(glm::distance(s.handle->GetTransform().Position(), kHeldAt), 0.0f, 1e-4f);
  const glm::vec3 end = rope->Solver()->ToWorld(rope->ParticlePosition(rope->Particles().back()));
  EXPECT_LT(glm::distance(end, kHeldAt), 0.05f);
  float lowest = 1e9f;
  for (int p : rope->Particles()) lowest = std::min(lowest, rope->Solver()->ToWorld(rope->ParticlePosition(p)).y);
  // The rope is longer than the way from the anchor to the handle: it sags below the handle.
  EXPECT_LT(lowest, kHeldAt.y - 0.2f);
}

struct DragCase {
  const char* name;
  glm::vec2 drag;  // pixels
};

TEST(SandboxScene, ADragAndReleaseThrowsTheHandleAlongTheDrag) {
  const DragCase cases[] = {
      {"right and up", {220, 160}},
      {"left and up", {-200, 240}},
      {"straight up", {0, 300}},
      {"right, far past the longest drag", {900, 300}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox s;
    ASSERT_NE(s.handle, nullptr);
    s.game.StepSeconds(0.5);
    const glm::vec2 from(200, 300);
    s.game.Press(from);
    s.game.Drag(from + c.drag, 6);
    s.game.Release();
    s.game.Step(2);
    ASSERT_EQ(s.controller->Throws(), 1);
    const glm::vec3 force = s.controller->LastThrowForce();
    EXPECT_EQ(force.z, 0.0f);
    // Screen right and up are world right and up: the force is the drag, scaled.
    const glm::vec2 direction = glm::normalize(c.drag);
    EXPECT_NEAR(glm::dot(glm::normalize(glm::vec2(force)), direction), 1.0f, 1e-5f);
    EXPECT_LE(glm::length(force), s.controller->maxDrag * s.controller->shootForce * 1.0001f);
    // The handle flies that way: its velocity within 20 degrees of the drag, fast.
    const glm::vec3 v = s.handle->Velocity();
    EXPECT_GT(glm::length(glm::vec2(v)), 4.0f);
    EXPECT_GT(glm::dot(glm::normalize(glm::vec2(v)), direction), std::cos(glm::radians(20.0f)))
        << "velocity " << v.x << ", " << v.y;
  }
}

TEST(SandboxScene, TheResetButtonLoadsTheSceneAgainWithoutThrowing) {
  Sandbox s;
  s.game.StepSeconds(0.5);
  s.game.Press({200, 300});
  s.game.Drag({420, 460}, 6);
  s.game.Release();
  s.game.StepSeconds(0.5);
  ASSERT_GT(glm::distance(s.handle->GetTransform().Position(), kHeldAt), 0.5f);

  // The button sits at the top-right corner: 320x128 reference pixels, 48 in, at half scale
  // on the 540x960 screen.
  s.game.Tap({540 - 24 - 80, 960 - 24 - 32});
  s.game.Step();
  s.Bind();
  ASSERT_NE(s.handle, nullptr);
  EXPECT_EQ(s.controller->Throws(), 0) << "a press on the button does not aim";
  EXPECT_NEAR(glm::distance(s.handle->GetTransform().Position(), kHeldAt), 0.0f, 0.1f);
}

TEST(SandboxScene, KeyRResetsToo) {
  Sandbox s;
  s.game.Press({200, 300});
  s.game.Drag({420, 300}, 4);
  s.game.Release();
  s.game.StepSeconds(0.5);
  s.game.Key(Key::R);
  s.Bind();
  ASSERT_NE(s.handle, nullptr);
  EXPECT_EQ(s.controller->Throws(), 0);
  EXPECT_NEAR(glm::distance(s.handle->GetTransform().Position(), kHeldAt), 0.0f, 0.1f);
}

}  // namespace
}  // namespace airlift
