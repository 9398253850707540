#include "game/flow/rope_ends.h"

#include <optional>

#include <gtest/gtest.h>

#include "engine/core/transform.h"
#include "engine/rope/particle_attachment.h"
#include "tests/game/flow/flow_fixture.h"

namespace flow_test {
namespace {

// The ends are the first two attachments still alive, in component order: the level's end
// pulls a rope in no shorter than their distance, and a fastened rope is smoothed down to it.
TEST(RopeEnds, TheFirstTwoLiveAttachmentsAreTheEnds) {
  FlowFixture f;
  f.Enter(1);
  airlift::Scene& scene = f.harness.ActiveScene();
  airlift::RopeActor& rope = f.AddRope(3.0f, "Rope");
  airlift::SceneObject& ropeObject = rope.Owner();
  airlift::Transform& a = scene.CreateObject("A").GetTransform();
  airlift::Transform& b = scene.CreateObject("B").GetTransform();
  airlift::Transform& c = scene.CreateObject("C").GetTransform();
  b.SetPosition({3.0f, 4.0f, 0.0f});
  c.SetPosition({0.0f, 0.0f, 12.0f});

  auto& start = ropeObject.AddComponent<airlift::ParticleAttachment>();
  start.SetTarget(&a);
  EXPECT_EQ(RopeEnds::Distance(rope), std::nullopt) << "one attachment";
  auto& end = ropeObject.AddComponent<airlift::ParticleAttachment>();
  EXPECT_EQ(RopeEnds::Distance(rope), std::nullopt) << "the end has no target";
  end.SetTarget(&b);
  EXPECT_EQ(RopeEnds::Distance(rope), std::optional<float>(5.0f));

  auto& extra = ropeObject.AddComponent<airlift::ParticleAttachment>();
  extra.SetTarget(&c);
  EXPECT_EQ(RopeEnds::Distance(rope), std::optional<float>(5.0f)) << "a third attachment is no end";
  EXPECT_EQ(RopeEnds::Attachment(2, rope), &extra);
  EXPECT_EQ(RopeEnds::Attachment(3, rope), nullptr);

  scene.Destroy(start);
  EXPECT_EQ(RopeEnds::Attachment(0, rope), &end) << "one being destroyed counts no more";
  EXPECT_EQ(RopeEnds::Distance(rope), std::optional<float>(13.0f));
}

}  // namespace
}  // namespace flow_test
