#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/capsule_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/collider_registry.h"
#include "engine/rope/particle_collider.h"
#include "rope_scene.h"

namespace airlift {
namespace {

using test::Blueprint;
using test::RopeScene;

constexpr float kBoneRadius = 0.075f;  // a bot's forearm
constexpr float kRopeRadius = 0.025f;

// A horizontal bone across z at `at`, as a bot's limb carries one: a capsule collider
// with a rope collider. Returns the capsule as the rope sees it, for measuring.
ParticleCollider AddBone(RopeScene& s, glm::vec3 at) {
  SceneObject& bone = s.scene->CreateObject("bone");
  bone.GetTransform().SetPosition(at);
  auto& capsule = bone.AddComponent<CapsuleCollider>();
  capsule.radius = kBoneRadius;
  capsule.height = 0.6f;
  capsule.direction = CapsuleDirection::Z;
  bone.AddComponent<RopeCollider>();
  ParticleCollider shape;
  shape.shape = ParticleColliderShape::Capsule;
  shape.center = at;
  shape.radius = kBoneRadius;
  shape.halfHeight = 0.3f - kBoneRadius;
  shape.rotation = glm::angleAxis(1.5707963f, glm::vec3(1, 0, 0));  // core along z
  return shape;
}

// How far the deepest sphere of the rope reaches into `shape`, m (0 when none does).
float DeepestInto(const RopeScene& s, const ParticleCollider& shape) {
  float deepest = 0.0f;
  for (const int p : s.rope->Particles()) {
    const float gap = shape.SignedDistance(s.rope->ParticlePosition(p)).distance - kRopeRadius;
    deepest = std::max(deepest, -gap);
  }
  return deepest;
}

// A rope laid over a bone, both halves hanging down its sides, as a rope caught on a
// bot's arm, dropped from 5 mm above it: friction round the bone holds it. It must keep
// out of the bone and hold its length, and its motion must die away: each second's
// fastest particle slower than the second before's, under 5 cm/s in the fourth
// (its halves swing as 1 m pendulums, which damping 0.5/s stills slowly).
TEST(RopeOnACapsule, RopeHangingOverABoneSettlesWithoutSinkingOrJitter) {
  RopeScene s;
  s.solver->damping = 0.5f;
  // 5 mm clear: the blueprint's curve cuts 3 mm inside the points it passes through.
  const float side = kBoneRadius + kRopeRadius + 0.005f;
  auto blueprint = std::make_shared<RopeBlueprint>();
  blueprint->resolution = 1.0f;
  blueprint->thickness = kRopeRadius;
  blueprint->AddControlPoint(test::Point({-side, -1.0f, 0}, 0.02f));
  for (int k = 0; k <= 8; ++k) {
    const float angle = 3.14159265f * (1.0f - static_cast<float>(k) / 8.0f);
    blueprint->AddControlPoint(test::Point({side * std::cos(angle), side * std::sin(angle), 0}, 0.02f));
  }
  blueprint->AddControlPoint(test::Point({side, -1.0f, 0}, 0.02f));
  blueprint->ClearDefaultPoints();
  blueprint->Generate();
  s.MakeRope(blueprint);
  const ParticleCollider bone = AddBone(s, {0, 0, 0});
  int touching = 0;
  float deepest = 0.0f, stretch = 0.0f;
  float fastest[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // per second
  s.solver->AddCollisionListener([&](ParticleSolver&, std::span<const ParticleContact> contacts) {
    touching = 0;
    for (const ParticleContact& c : contacts) touching += c.distance < 0.005f ? 1 : 0;
  });
  for (int frame = 0; frame < 240; ++frame) {
    s.Step();
    deepest = std::max(deepest, DeepestInto(s, bone));
    stretch = std::max(stretch, s.LargestStretch());
    fastest[frame / 60] = std::max(fastest[frame / 60], s.FastestParticle());
  }
  EXPECT_GT(touching, 0) << "the rope does not lie on the bone";
  EXPECT_LE(deepest, 0.005f);
  EXPECT_LE(stretch, 0.01f);
  // A drop of 5 mm gives 0.3 m/s.
  EXPECT_LE(fastest[0], 0.5f);
  for (int second = 1; second < 4; ++second) {
    EXPECT_LE(fastest[second], fastest[second - 1]) << "second " << second;
  }
  EXPECT_LE(fastest[3], 0.05f);
}

// A rope hanging beside a bone is whipped across it at the fastest throw speed (30 m/s):
// no sphere may enter the bone, and no particle level with it may get past.
TEST(RopeOnACapsule, RopeWhippedAtThrowSpeedNeverPassesABone) {
  RopeScene s;
  s.solver->gravity = glm::vec3(0.0f);
  s.MakeRope(Blueprint({-1, 0.6f, 0}, {-1, -0.6f, 0}, 0.01f, kRopeRadius, 1.0f));
  const ParticleCollider bone = AddBone(s, {0, 0, 0});
  SceneObject& anchor = s.scene->CreateObject("anchor");
  anchor.GetTransform().SetPosition({-1, 0.6f, 0});
  s.Attach(0, anchor.GetTransform(), AttachmentType::Static);
  s.Step();
  // Its lower half flung sideways at the bone, as a throw whips the rope's end.
  for (const int p : s.rope->Particles()) {
    if (s.rope->ParticlePosition(p).y < 0.0f) s.solver->Simulation().SetVelocity(p, {30.0f, 0, 0});
  }
  int touched = 0;
  s.solver->AddCollisionListener([&](ParticleSolver&, std::span<const ParticleContact> contacts) {
    touched += static_cast<int>(contacts.size());
  });
  float deepest = 0.0f;
  for (int frame = 0; frame < 30; ++frame) {
    s.Step();
    deepest = std::max(deepest, DeepestInto(s, bone));
    for (const int p : s.rope->Particles()) {
      const glm::vec3 at = s.rope->ParticlePosition(p);
      if (std::abs(at.y) < kBoneRadius) {
        EXPECT_LT(at.x, 0.0f) << "particle " << p << " passed, frame " << frame;
      }
    }
  }
  EXPECT_GT(touched, 0);
  EXPECT_LE(deepest, 0.005f);
}

}  // namespace
}  // namespace airlift
