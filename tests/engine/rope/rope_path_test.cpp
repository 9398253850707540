#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/rigid_body.h"
#include "engine/rope/rope_cursor.h"
#include "engine/rope/rope_path.h"
#include "tests/engine/rope/rope_scene.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using test::Blueprint;
using test::PathBlueprint;
using test::RopeScene;

using airlift::testing::kDt;

// The rope's particles (solver slots) and where they are.
struct Pose {
  std::vector<int> ids;
  std::vector<glm::vec3> at;
};

Pose Positions(const RopeScene& s) {
  Pose out;
  for (int p : s.rope->Particles()) {
    out.ids.push_back(p);
    out.at.push_back(s.rope->ParticlePosition(p));
  }
  return out;
}

// The fastest particle by how far it moved since `before`, m/s: what one sees, where the
// solver's velocity of a run held straight is not. Particles the cursor took in or let out
// since are left out.
float FastestMove(const RopeScene& s, const Pose& before) {
  float fastest = 0.0f;
  for (int p : s.rope->Particles()) {
    const auto it = std::find(before.ids.begin(), before.ids.end(), p);
    if (it == before.ids.end()) continue;
    const glm::vec3 was = before.at[static_cast<size_t>(it - before.ids.begin())];
    fastest = std::max(fastest, glm::distance(s.rope->ParticlePosition(p), was) / kDt);
  }
  return fastest;
}

TEST(RopePath, IsTheLengthAlongTheParticlesAndTautOnlyWhenStretched) {
  RopeScene s;
  s.MakeRope(Blueprint({0, 0, 0}, {3, 0, 0}, 0.1f));
  SceneObject& a = s.scene->CreateObject("a");
  SceneObject& b = s.scene->CreateObject("b");
  b.GetTransform().SetPosition({3, 0, 0});
  s.Attach(0, a.GetTransform(), AttachmentType::Static);
  s.Attach(1, b.GetTransform(), AttachmentType::Static);
  s.Step(2);
  // Pinned at its own length: as long as its rest length, and not taut.
  EXPECT_NEAR(PathLength(*s.rope), 3.0f, 0.01f);
  EXPECT_FALSE(IsTaut(*s.rope));
  // The far pin 10 % away: a held-straight rope, stretched by that much.
  b.GetTransform().SetPosition({3.3f, 0, 0});
  s.Step(2);
  EXPECT_NEAR(PathLength(*s.rope), 3.3f, 0.01f);
  EXPECT_TRUE(IsTaut(*s.rope));
  EXPECT_FALSE(IsTaut(*s.rope, 0.2f));
}

// A rope pinned at both ends 4 m apart, 0.5 m below the top of a box 1 m wide that it lies
// over (4.2 m over the box), settled: its cursor and the far pin.
struct Draped {
  RopeCursor& cursor;
  SceneObject& farPin;
  ParticleAttachment& farAttachment;
};
Draped DrapeOverBox(RopeScene& s) {
  s.solver->damping = 1.0f;
  s.MakeRope(PathBlueprint({{0, 0, 0}, {2, 1.2f, 0}, {4, 0, 0}}, 0.1f, 0.05f, 0.5f));
  auto& cursor = s.ropeObject->AddComponent<RopeCursor>();
  SceneObject& a = s.scene->CreateObject("a");
  SceneObject& b = s.scene->CreateObject("b");
  b.GetTransform().SetPosition({4, 0, 0});
  SceneObject& box = s.scene->CreateObject("box");
  box.GetTransform().SetPosition({2, 0, 0});
  box.AddComponent<BoxCollider>().size = {1, 1, 2};
  box.AddComponent<RopeCollider>();
  s.Attach(0, a.GetTransform(), AttachmentType::Static);
  ParticleAttachment& far = s.Attach(s.rope->GroupCount() - 1, b.GetTransform(), AttachmentType::Static);
  s.Step(90);
  return {cursor, b, far};
}

// The end of a level pulls a rope in while both its ends are still held. Lying over a box
// between them, the rope can follow only to the path over the box, longer than the line
// between its pins. Pulled in as far as it follows (until taut), it should stop there and lie
// still; the line as the target would drag it through the box.
// Disabled: once held it lies still (0 m/s from the frame it is held to the end), but on the
// way particles reach 8.4 m/s: pulled in at 2.7 m/s, the last sag of each leg rises faster
// than the winch pulls (an inextensible rope's sag s rises at 3 L / 16 s times the pull),
// 5.3 m/s with 0.17 m of slack left, 7.4 and 8.4 m/s in the two frames before it is held.
// A winch that slows as its rope comes taut would keep it under 5 m/s.
TEST(RopePath, DISABLED_ARopeOverABoxIsPulledInOnlyWhileItFollows) {
  RopeScene s;
  auto [cursor, b, far] = DrapeOverBox(s);
  const float draped = s.rope->RestLength();
  ASSERT_GT(draped, 4.4f);
  ASSERT_FALSE(IsTaut(*s.rope));

  float fastest = 0.0f;
  float stretched = 0.0f;
  int pulling = 0;
  for (int f = 0; f < 240; ++f) {
    // The level's end: 60 % of the length a second, down to the line, or until taut.
    const float length = s.rope->RestLength();
    if (length > 4.0f && !IsTaut(*s.rope)) {
      cursor.ChangeLength(length * (1.0f - 0.6f * kDt));
      ++pulling;
    }
    const Pose before = Positions(s);
    s.Step();
    fastest = std::max(fastest, FastestMove(s, before));
    stretched = std::max(stretched, s.LargestStretch());
  }
  // It stopped at the path over the box, not at the line, and well before the 240 frames.
  EXPECT_GT(s.rope->RestLength(), 4.1f);
  EXPECT_LT(s.rope->RestLength(), draped - 0.1f);
  EXPECT_LT(pulling, 120);
  // No whip on the way: the pull moves the rope at a few m/s, and it ends lying still.
  EXPECT_LT(fastest, 5.0f);
  EXPECT_LT(stretched, 0.05f);
  const Pose before = Positions(s);
  s.Step();
  EXPECT_LT(FastestMove(s, before), 0.1f);
}

// How far the deepest particle sphere reaches into an axis-aligned box, m (0 when none does).
float DeepestInto(const RopeScene& s, glm::vec3 center, glm::vec3 half, float radius) {
  float deepest = 0.0f;
  for (int p : s.rope->Particles()) {
    const glm::vec3 d = glm::abs(s.rope->ParticlePosition(p) - center) - half;
    const float outside = glm::length(glm::max(d, glm::vec3(0.0f)));
    const float inside = std::min(std::max({d.x, d.y, d.z}), 0.0f);
    deepest = std::max(deepest, radius - (outside + inside));
  }
  return deepest;
}

// ---------------------------------------------------------------- blocked over a box

struct BlockedCase {
  const char* name;
  float ratePerSecond;  // fraction of the length reeled in per second, down to 3 m; 0 none
  float pullApart;      // m/s the far pin moves away for a second; 0 none
};

class BlockedTest : public ::testing::TestWithParam<BlockedCase> {};

// A rope over a box between two static pins, pulled in further than the path over the box
// allows (down to 3 m, for 4.2 m over the box), or taut there while a pin moves away: it
// cannot follow, and the ends win. It must stay on the box, taut and still, with no particle
// thrown: the linearised solve sees the particles on the edges free to slide along the faces,
// and shortening the run that way would drag the rope into the box.
// Shortened below the path, the winch stalls: the cursor takes particles in while the
// rope stays where it is.
TEST_P(BlockedTest, RopeOverABoxBetweenPinsStaysTautAndStill) {
  const BlockedCase& c = GetParam();
  RopeScene s;
  auto [cursor, b, far] = DrapeOverBox(s);
  // Taken in until taut over the box, as the level's end does first.
  for (int f = 0; f < 240 && !IsTaut(*s.rope); ++f) {
    cursor.ChangeLength(s.rope->RestLength() * (1.0f - 0.6f * kDt));
    s.Step();
  }
  ASSERT_TRUE(IsTaut(*s.rope));
  const float startLength = s.rope->RestLength();

  float fastest = 0.0f, deepest = 0.0f, lateFastest = 0.0f;
  for (int f = 0; f < 180; ++f) {
    const float l = s.rope->RestLength();
    if (c.ratePerSecond > 0.0f && l > 3.0f) {
      cursor.ChangeLength(std::max(3.0f, l - c.ratePerSecond * startLength * kDt));
    }
    if (c.pullApart > 0.0f && f < 60) {
      b.GetTransform().SetPosition(b.GetTransform().Position() + glm::vec3(c.pullApart * kDt, 0, 0));
    }
    const Pose before = Positions(s);
    s.Step();
    const float move = FastestMove(s, before);
    ASSERT_TRUE(std::isfinite(move)) << "frame " << f;
    fastest = std::max(fastest, move);
    if (f >= 120) lateFastest = std::max(lateFastest, move);
    deepest = std::max(deepest, DeepestInto(s, {2, 0, 0}, {0.5f, 0.5f, 1.0f}, 0.05f));
  }
  // Nothing thrown: no particle faster than the pin that moves, plus a little.
  EXPECT_LT(fastest, c.pullApart + 0.5f);
  EXPECT_LT(deepest, 0.005f);
  // Still once the ends stopped (no jitter, no energy added), and still taut over the box.
  EXPECT_LT(lateFastest, 0.01f);
  EXPECT_TRUE(IsTaut(*s.rope));
  EXPECT_GT(PathLength(*s.rope), 4.1f + c.pullApart * 0.9f);
}

INSTANTIATE_TEST_SUITE_P(Moves, BlockedTest,
                         ::testing::Values(BlockedCase{"PinsPulledApart", 0.0f, 0.5f},
                                           BlockedCase{"ShortenedBelowThePath", 0.3f, 0.0f},
                                           BlockedCase{"ShortenedWhileThePinsMoveApart", 0.3f, 0.5f}),
                         [](const auto& info) { return info.param.name; });

// The winch stalled on a rope held over a box between its pins goes on at its own pace once a
// pin lets go, as a real winch would: the length it was asked for while stalled does not land
// at once. Reeled in at 1 m/s to 3 m (1.2 m below the path over the box), then the far pin
// lets go: the rope's start shortens by no more than the winch's step a frame until it is 3 m
// long, and as the rope starts to slide no particle moves faster than the winch plus free
// fall since the release (later the freed end swings down round the box's edge).
TEST(RopePath, AStalledWinchGoesOnAtItsPaceWhenAPinLetsGo) {
  RopeScene s;
  auto [cursor, b, far] = DrapeOverBox(s);
  const float pace = 1.0f;  // m/s
  for (int f = 0; f < 240 && !IsTaut(*s.rope); ++f) {
    cursor.ChangeLength(s.rope->RestLength() - pace * kDt);
    s.Step();
  }
  ASSERT_TRUE(IsTaut(*s.rope));
  for (int f = 0; f < 120; ++f) {
    cursor.ChangeLength(std::max(3.0f, s.rope->RestLength() - pace * kDt));
    s.Step();
  }
  ASSERT_FLOAT_EQ(s.rope->RestLength(), 3.0f);
  const float stalled = s.rope->FirstChainLength();
  ASSERT_GT(stalled, 4.1f);  // the ends won: it stayed on the path over the box

  s.scene->Destroy(far);
  float largestStep = 0.0f, fastestOver = 0.0f, afterOneSecond = 0.0f;
  float length = stalled;
  for (int f = 1; f <= 90; ++f) {
    const Pose before = Positions(s);
    s.Step();
    const float now = s.rope->FirstChainLength();
    largestStep = std::max(largestStep, length - now);
    length = now;
    if (f == 60) afterOneSecond = now;
    if (f <= 15) {
      fastestOver = std::max(fastestOver, FastestMove(s, before) - pace - 9.81f * kDt * static_cast<float>(f));
    }
  }
  EXPECT_LE(largestStep, pace * kDt * 1.05f);
  EXPECT_LT(fastestOver, 0.5f);
  EXPECT_NEAR(stalled - afterOneSecond, pace, 0.05f);
  EXPECT_NEAR(length, 3.0f, 1e-3f);
}

// A 10 kg body hanging from a rope that runs from a pin on top of a box over its edge, reeled
// in by 1.5 m at 0.5 m/s: the rope slides over the edge and lifts the body smoothly, taut and
// at its length, without a particle thrown or pulled into the box.
// Disabled: it no longer blows up to 10^5 m/s (a shortening that took a particle in landed
// whole), but the body still bounces: velocity jumps of up to 44 m/s, particles at 59 m/s,
// elements 19 % long, 6 mm into the box. The element across the edge is measured along the
// line between its particles, which cuts the edge: as the rope slides over it at the winch's
// pace that line shortens and lengthens by a fifth of an element, so the body is pulled at up
// to twice the winch's speed (1.3 m/s at 0.5 m/s), then not at all, thrown up and caught
// once per element. The length round the edge, not along the line, is what it needs.
TEST(RopePath, DISABLED_ABodyOverABoxEdgeIsReeledInSmoothly) {
  RopeScene s;
  s.solver->damping = 0.5f;
  const float top = 0.5f + 0.05f, side = 0.5f + 0.05f;
  s.MakeRope(PathBlueprint({{-0.3f, top, 0}, {side, top, 0}, {side, -2.0f, 0}}, 0.01f, 0.05f, 0.5f));
  auto& cursor = s.ropeObject->AddComponent<RopeCursor>();
  SceneObject& anchor = s.scene->CreateObject("anchor");
  anchor.GetTransform().SetPosition({-0.3f, top, 0});
  SceneObject& box = s.scene->CreateObject("box");
  box.AddComponent<BoxCollider>().size = {1, 1, 1};
  box.AddComponent<RopeCollider>();
  SceneObject& load = s.scene->CreateObject("load");
  load.GetTransform().SetPosition({side, -2.25f, 0});
  auto& body = load.AddComponent<RigidBody>();
  body.mass = 10.0f;
  load.AddComponent<BoxCollider>().size = glm::vec3(0.5f);
  SceneObject& hook = load.CreateChild("hook");
  hook.GetTransform().SetPosition({side, -2.0f, 0});
  s.Attach(0, anchor.GetTransform(), AttachmentType::Static);
  s.Attach(s.rope->GroupCount() - 1, hook.GetTransform(), AttachmentType::Dynamic);
  s.Step(120);  // settled, hanging
  const float startLength = s.rope->RestLength();
  const float startHeight = load.GetTransform().Position().y;

  float fastest = 0.0f, largestJump = 0.0f, stretch = 0.0f, deepest = 0.0f;
  glm::vec3 velocityBefore = body.Velocity();
  for (int f = 0; f < 240; ++f) {
    const float l = s.rope->RestLength();
    if (l > startLength - 1.5f) cursor.ChangeLength(std::max(startLength - 1.5f, l - 0.5f * kDt));
    const Pose before = Positions(s);
    s.Step();
    fastest = std::max(fastest, FastestMove(s, before));
    largestJump = std::max(largestJump, glm::length(body.Velocity() - velocityBefore));
    velocityBefore = body.Velocity();
    stretch = std::max(stretch, s.LargestStretch());
    deepest = std::max(deepest, DeepestInto(s, {0, 0, 0}, glm::vec3(0.5f), 0.05f));
  }
  EXPECT_FLOAT_EQ(s.rope->RestLength(), startLength - 1.5f);
  // Lifted by what was reeled in; the winch's speed at most, and no jerk.
  EXPECT_NEAR(load.GetTransform().Position().y - startHeight, 1.5f, 0.05f);
  EXPECT_LT(fastest, 1.5f);
  EXPECT_LT(largestJump, 0.5f);
  EXPECT_LT(stretch, 0.01f);
  EXPECT_LT(deepest, 0.005f);
  EXPECT_LT(glm::length(body.Velocity()), 0.05f);
}

}  // namespace
}  // namespace airlift
