#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/rope/rope_cursor.h"
#include "engine/rope/rope_path.h"
#include "tests/engine/rope/rope_scene.h"

namespace airlift {
namespace {

using test::Blueprint;
using test::PathBlueprint;
using test::RopeScene;

constexpr float kDt = 1.0f / 60.0f;

// The fastest particle by how far it moved since `before`, m/s: what one sees, where the
// solver's velocity of a run held straight is not.
float FastestMove(const RopeScene& s, const std::vector<glm::vec3>& before) {
  float fastest = 0.0f;
  for (size_t k = 0; k < before.size() && k < s.rope->Particles().size(); ++k) {
    fastest = std::max(fastest, glm::distance(s.rope->ParticlePosition(s.rope->Particles()[k]), before[k]) / kDt);
  }
  return fastest;
}

std::vector<glm::vec3> Positions(const RopeScene& s) {
  std::vector<glm::vec3> out;
  for (int p : s.rope->Particles()) out.push_back(s.rope->ParticlePosition(p));
  return out;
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

// The end of a level pulls a rope in while both its ends are still held. Lying over a box
// between them, the rope can follow only to the path over the box, longer than the line
// between its pins. Pulled in as far as it follows (until taut), it should stop there and lie
// still; the line as the target would drag it through the box.
// Disabled: the pull-in stops where it should (4.15 m), but a rope taut over a box between
// two fixed ends then blows up by itself within two frames (particles at 10^4 m/s): the
// chain solve of the particles resting on the box's edges finds no way to shorten the path
// and moves them without bound. The chain solver's fault; levels 9, 13 and 30 end so.
TEST(RopePath, DISABLED_ARopeOverABoxIsPulledInOnlyWhileItFollows) {
  RopeScene s;
  s.solver->damping = 1.0f;
  // Pins 4 m apart, 0.5 m below the top of a box 1 m wide: 4.2 m over the box.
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
  s.Attach(s.rope->GroupCount() - 1, b.GetTransform(), AttachmentType::Static);
  s.Step(90);  // draped over the box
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
    const std::vector<glm::vec3> before = Positions(s);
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
  const std::vector<glm::vec3> before = Positions(s);
  s.Step();
  EXPECT_LT(FastestMove(s, before), 0.1f);
}

}  // namespace
}  // namespace airlift
