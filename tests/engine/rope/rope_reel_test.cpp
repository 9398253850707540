#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/rope_cursor.h"
#include "tests/engine/rope/rope_scene.h"
#include "tests/support/fixed_step.h"

namespace airlift {
namespace {

using test::PathBlueprint;
using test::RopeScene;

using airlift::testing::kDt;

// ---------------------------------------------------------------- paying out

struct PayOutCase {
  const char* name;
  float endSpeed;  // m/s, the end flies straight away from the start
  bool gravity;
};

class PayOutTest : public ::testing::TestWithParam<PayOutCase> {};

// A 1.5 m rope set to 10 m at once, as every throw does: the new length is slack at the
// start and is pulled out by the end, never flung.
TEST_P(PayOutTest, NewLengthIsSlackThatTheEndPullsOut) {
  const PayOutCase& c = GetParam();
  RopeScene s;
  s.solver->damping = 0.0f;
  if (!c.gravity) s.solver->gravity = glm::vec3(0.0f);
  s.MakeRope(PathBlueprint({{0, 0, 0}, {1.5f, 0, 0}}, 0.1f));
  auto& cursor = s.ropeObject->AddComponent<RopeCursor>();
  SceneObject& start = s.scene->CreateObject("start");
  SceneObject& end = s.scene->CreateObject("end");
  // Under gravity the end is a little nearer, so the rope hangs in a shallow curve.
  float endX = c.gravity ? 1.45f : 1.5f;
  end.GetTransform().SetPosition({endX, 0, 0});
  s.Attach(0, start.GetTransform(), AttachmentType::Static);
  s.Attach(1, end.GetTransform(), AttachmentType::Static);
  if (!c.gravity) {
    s.Step(30);
    ASSERT_LT(s.FastestParticle(), 0.01f);
  }

  cursor.ChangeLength(10.0f);
  EXPECT_FLOAT_EQ(s.rope->RestLength(), 10.0f);
  // A flying end is followed for 0.4 s (8 m of the 8.5 m of slack); a held one for 1.5 s.
  float fastest = 0.0f, stretch = 0.0f, fastestFall = 0.0f;
  const int frames = c.endSpeed > 0.0f ? 24 : 90;
  for (int f = 1; f <= frames; ++f) {
    endX += c.endSpeed * kDt;
    end.GetTransform().SetPosition({endX, 0, 0});
    s.Step();
    fastest = std::max(fastest, s.FastestParticle());
    stretch = std::max(stretch, s.LargestStretch());
    for (int p : s.rope->Particles()) {
      // Free fall from rest reaches g t after t seconds, and a slack rope falls no faster.
      const float fall = -s.solver->Simulation().Velocities()[p].y;
      fastestFall = std::max(fastestFall, fall - 9.81f * kDt * static_cast<float>(f));
    }
  }
  EXPECT_LE(fastest, (c.gravity ? 9.81f * 1.5f : 0.0f) + c.endSpeed + 2.0f);
  EXPECT_LE(stretch, 0.05f);
  EXPECT_LE(fastestFall, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Ends, PayOutTest,
                         ::testing::Values(PayOutCase{"HeldWeightless", 0.0f, false},
                                           PayOutCase{"FlyingWeightless", 20.0f, false},
                                           PayOutCase{"HeldFalling", 0.0f, true},
                                           PayOutCase{"FlyingFalling", 20.0f, true}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- reeling in between pins

struct PullInCase {
  const char* name;
  float sag;         // m below the line at the middle of the starting rope
  float ratePerSecond;  // fraction of the starting length reeled in per second; 0 at once
};

class PullInTest : public ::testing::TestWithParam<PullInCase> {};

// Two static pins 5 m apart; the rope is set to 3.5 m, shorter than the line: the ends win,
// and the rope ends straight and still with no energy added on the way.
// Disabled: a rope held straight between fixed ends under gravity still jitters (0.1 to
// 2 m/s here): one linearised solve per substep overshoots sideways once the tension
// impulse times the particles' inverse mass exceeds half an element.
TEST_P(PullInTest, RopeShorterThanItsPinsEndsStraightAndStill) {
  const PullInCase& c = GetParam();
  RopeScene s;
  s.solver->damping = 0.5f;
  // Half-way down: a path of two straight legs, 7 m for a 2.45 m sag.
  if (c.sag > 0.0f) {
    s.MakeRope(PathBlueprint({{0, 0, 0}, {2.5f, -c.sag, 0}, {5, 0, 0}}, 0.05f));
  } else {
    s.MakeRope(PathBlueprint({{0, 0, 0}, {5, 0, 0}}, 0.05f));
  }
  auto& cursor = s.ropeObject->AddComponent<RopeCursor>();
  SceneObject& a = s.scene->CreateObject("a");
  SceneObject& b = s.scene->CreateObject("b");
  b.GetTransform().SetPosition({5, 0, 0});
  s.Attach(0, a.GetTransform(), AttachmentType::Static);
  s.Attach(s.rope->GroupCount() - 1, b.GetTransform(), AttachmentType::Static);
  s.Step(120);
  if (c.sag == 0.0f) {
    // Pinned at exactly its own length: still, not jittering.
    EXPECT_LT(s.FastestParticle(), 0.01f);
  }
  const float startLength = s.rope->RestLength();
  const glm::vec3 from = s.rope->ParticlePosition(s.rope->Particles().front());
  const glm::vec3 to = s.rope->ParticlePosition(s.rope->Particles().back());
  float fastestStraight = 0.0f;
  int straightFrames = 0;
  for (int f = 0; f < 240; ++f) {
    const float l = s.rope->RestLength();
    if (l > 3.5f) {
      cursor.ChangeLength(c.ratePerSecond > 0.0f ? std::max(3.5f, l - c.ratePerSecond * startLength * kDt) : 3.5f);
    }
    s.Step();
    if (s.LargestOffsetFromLine(from, to) <= 0.02f) {
      fastestStraight = std::max(fastestStraight, s.FastestParticle());
      ++straightFrames;
    }
  }
  EXPECT_FLOAT_EQ(s.rope->RestLength(), 3.5f);
  EXPECT_GT(straightFrames, 60);
  EXPECT_LE(fastestStraight, 0.5f);
  EXPECT_LT(s.FastestParticle(), 0.01f);
  EXPECT_LE(s.LargestOffsetFromLine(from, to), 0.02f);
  EXPECT_EQ(s.rope->ParticlePosition(s.rope->Particles().front()), from);
  EXPECT_EQ(s.rope->ParticlePosition(s.rope->Particles().back()), to);
}

INSTANTIATE_TEST_SUITE_P(Ropes, PullInTest,
                         ::testing::Values(PullInCase{"SaggingAtOnce", 2.45f, 0.0f},
                                           PullInCase{"SaggingGradually", 2.45f, 0.3f},
                                           PullInCase{"TautAtOnce", 0.0f, 0.0f},
                                           PullInCase{"TautGradually", 0.0f, 0.3f}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- reeling in a body

// A 10 kg body swinging on a 10 m rope, reeled in to 1 m at 1 m/s (reached over 0.5 s):
// the winch pulls it smoothly, and the body's velocity is the one it moves with.
// Disabled: the body's velocity still jumps by up to 3 m/s between frames while reeling.
TEST(RopeCursor, ReelingInASwingingBodyIsSmooth) {
  RopeScene s;
  s.solver->damping = 0.1f;
  const glm::vec3 top(0, 0, 0);
  const float angle = 0.2f;
  const glm::vec3 hang(10.0f * std::sin(angle), -10.0f * std::cos(angle), 0);
  s.MakeRope(PathBlueprint({top, hang}, 0.01f));
  auto& cursor = s.ropeObject->AddComponent<RopeCursor>();
  SceneObject& anchor = s.scene->CreateObject("anchor");
  SceneObject& box = s.scene->CreateObject("box");
  box.GetTransform().SetPosition(hang + glm::normalize(hang) * 0.25f);
  auto& body = box.AddComponent<RigidBody>();
  body.mass = 10.0f;
  box.AddComponent<BoxCollider>().size = glm::vec3(0.5f);
  SceneObject& hook = box.CreateChild("hook");
  hook.GetTransform().SetPosition(hang);
  s.Attach(0, anchor.GetTransform(), AttachmentType::Static);
  s.Attach(1, hook.GetTransform(), AttachmentType::Dynamic);
  // Swinging first: released from rest, the light rope sags and catches the body.
  s.Step(60);

  float speed = 0.0f, largestJump = 0.0f, largestMismatch = 0.0f, slackest = 1.0f;
  glm::vec3 velocityBefore = body.Velocity();
  glm::vec3 positionBefore = box.GetTransform().Position();
  int frames = 0;
  while (s.rope->RestLength() > 1.0f && frames < 1200) {
    speed = std::min(1.0f, speed + kDt / 0.5f);
    cursor.ChangeLength(std::max(1.0f, s.rope->RestLength() - speed * kDt));
    s.Step();
    ++frames;
    const glm::vec3 position = box.GetTransform().Position();
    const glm::vec3 velocity = body.Velocity();
    largestJump = std::max(largestJump, glm::length(velocity - velocityBefore));
    largestMismatch = std::max(largestMismatch, glm::length(velocity - (position - positionBefore) / kDt));
    const glm::vec3 end = s.solver->ToWorld(s.rope->ParticlePosition(s.rope->GroupParticle(1)));
    slackest = std::min(slackest, glm::length(end - top) / s.rope->RestLength());
    velocityBefore = velocity;
    positionBefore = position;
  }
  EXPECT_FLOAT_EQ(s.rope->RestLength(), 1.0f);
  EXPECT_LE(largestJump, 0.5f);
  EXPECT_LE(largestMismatch, 0.5f);
  EXPECT_GE(slackest, 0.98f);
  EXPECT_LE(s.LargestStretch(), 0.01f);
}

// ---------------------------------------------------------------- path order

TEST(RopeActor, ParticlesStayInPathOrder) {
  RopeScene s;
  s.MakeRope(PathBlueprint({{0, 0, 0}, {3, 0, 0}}, 0.1f));
  auto& cursor = s.ropeObject->AddComponent<RopeCursor>();
  auto inPathOrder = [&] {
    std::vector<int> path;
    for (int e = 0; e < s.rope->ElementCount(); ++e) {
      const ParticleElement el = s.rope->Element(e);
      if (path.empty() || path.back() != el.first) path.push_back(el.first);
      path.push_back(el.second);
    }
    return path == s.rope->Particles();
  };
  cursor.ChangeLength(6.0f);
  EXPECT_TRUE(inPathOrder()) << "lengthened";
  s.Step(5);
  cursor.ChangeLength(2.0f);
  EXPECT_TRUE(inPathOrder()) << "shortened";
  ASSERT_TRUE(s.rope->Tear(s.rope->ElementCount() / 2));
  EXPECT_TRUE(inPathOrder()) << "torn";
  cursor.ChangeLength(4.0f);
  EXPECT_TRUE(inPathOrder()) << "torn and lengthened";
}


// ---------------------------------------------------------------- compliance

// A rope that should give: with stretchCompliance alpha each element of a rope holding
// a 10 kg body settles at alpha T longer than its rest length (XPBD: C = -alpha lambda
// / h^2 at rest, Macklin, Mueller, Chentanez 2016).
TEST(ParticleSolver, StretchComplianceLetsTheRopeGive) {
  for (const float compliance : {0.0f, 1e-4f}) {
    RopeScene s;
    s.solver->damping = 1.0f;
    s.solver->stretchCompliance = compliance;
    s.MakeRope(PathBlueprint({{0, 0, 0}, {0, -2, 0}}, 0.001f));
    SceneObject& anchor = s.scene->CreateObject("anchor");
    SceneObject& box = s.scene->CreateObject("box");
    box.GetTransform().SetPosition({0, -2.25f, 0});
    box.AddComponent<RigidBody>().mass = 10.0f;
    box.AddComponent<BoxCollider>().size = glm::vec3(0.5f);
    SceneObject& hook = box.CreateChild("hook");
    hook.GetTransform().SetLocalPosition({0, 0.25f, 0});
    s.Attach(0, anchor.GetTransform(), AttachmentType::Static);
    s.Attach(1, hook.GetTransform(), AttachmentType::Dynamic);
    // The body bounces on a rope that gives, and only the light rope is damped: the
    // length is averaged over whole bounces (about 0.9 s each) after the first second.
    s.Step(60);
    float length = 0.0f, rest = 0.0f;
    const int frames = 360;
    for (int f = 0; f < frames; ++f) {
      s.Step();
      for (int e = 0; e < s.rope->ElementCount(); ++e) {
        const ParticleElement el = s.rope->Element(e);
        length += glm::length(s.rope->ParticlePosition(el.second) - s.rope->ParticlePosition(el.first));
        rest += el.restLength;
      }
    }
    const float expected = compliance * 10.0f * 9.81f / 0.1f;  // relative, per 0.1 m element
    EXPECT_NEAR(length / rest - 1.0f, expected, 0.1f * expected + 0.002f) << "compliance " << compliance;
    if (compliance == 0.0f) {
      EXPECT_LT(s.FastestParticle(), 0.01f);
    }
  }
}

// ---------------------------------------------------------------- letting out a held stretch

struct HeldStretchCase {
  const char* name;
  float where;  // the stretched element's place along the rope, 0 start to 1 end
  float extra;  // m that element is longer than its rest length
};

class HeldStretchTest : public ::testing::TestWithParam<HeldStretchCase> {};

// A rope held over an edge or caught on a moving body can take a whole stretch in one
// element. Paid out to its path and laid along it, then let go at one end, it must lie still:
// closed in one substep, that element would fling the particles beside it.
TEST_P(HeldStretchTest, PaidOutAndSpreadTheRopeLetGoLiesStill) {
  const HeldStretchCase& c = GetParam();
  RopeScene s;
  s.solver->damping = 0.0f;
  s.solver->gravity = glm::vec3(0.0f);
  s.MakeRope(PathBlueprint({{0, 0, 0}, {3, 0, 0}}, 0.1f));
  auto& cursor = s.ropeObject->AddComponent<RopeCursor>();
  SceneObject& start = s.scene->CreateObject("start");
  SceneObject& end = s.scene->CreateObject("end");
  end.GetTransform().SetPosition({3, 0, 0});
  s.Attach(0, start.GetTransform(), AttachmentType::Static);
  ParticleAttachment& far = s.Attach(s.rope->GroupCount() - 1, end.GetTransform(), AttachmentType::Static);
  s.Step(5);
  const float rest = s.rope->RestLength();

  // Everything past one element, and the far end, moved on by `extra`: that element alone
  // holds the stretch.
  const std::vector<int> ids = s.rope->Particles();
  const size_t stretched = static_cast<size_t>(c.where * static_cast<float>(ids.size() - 2));
  for (size_t i = stretched + 1; i < ids.size(); ++i) {
    s.rope->MoveParticle(ids[i], s.rope->ParticlePosition(ids[i]) + glm::vec3(c.extra, 0, 0));
  }
  end.GetTransform().SetPosition({3 + c.extra, 0, 0});
  const glm::vec3 first = s.rope->ParticlePosition(ids.front());
  const glm::vec3 last = s.rope->ParticlePosition(ids.back());
  ASSERT_GT(s.LargestStretch(), c.extra / 0.2f);

  cursor.ChangeLength(rest + c.extra);
  s.rope->SpreadAlongPath();
  // The ends stay; every element is at its rest length along the straight path.
  EXPECT_LT(glm::distance(s.rope->ParticlePosition(s.rope->Particles().front()), first), 1e-5f);
  EXPECT_LT(glm::distance(s.rope->ParticlePosition(s.rope->Particles().back()), last), 1e-5f);
  EXPECT_LT(s.LargestStretch(), 1e-3f);
  EXPECT_LT(s.LargestOffsetFromLine(first, last), 1e-4f);

  s.scene->Destroy(far);
  float fastest = 0.0f, stretch = 0.0f;
  for (int f = 0; f < 30; ++f) {
    s.Step();
    fastest = std::max(fastest, s.FastestParticle());
    stretch = std::max(stretch, s.LargestStretch());
  }
  EXPECT_LT(fastest, 0.1f);
  EXPECT_LT(stretch, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Places, HeldStretchTest,
                         ::testing::Values(HeldStretchCase{"NearTheStart", 0.1f, 0.8f},
                                           HeldStretchCase{"InTheMiddle", 0.5f, 1.0f},
                                           HeldStretchCase{"NearTheEnd", 0.9f, 0.5f}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace airlift
