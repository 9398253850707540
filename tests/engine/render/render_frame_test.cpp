/*
 * Checks the frame description as a plain container: that refilling it reuses its memory, and that
 * ropes and texts kept in shared storage stay apart. A frame is cleared and then filled through
 * its Add methods, and the draws refer to their points or characters by range.
 */
#include "engine/render/render_frame.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/allocation_count.h"

namespace airlift {
namespace {

// Clear comes first and must keep the capacity of the lists, or each refill would allocate again.
void Fill(RenderFrame& frame, const std::array<glm::vec3, 16>& rope, int frameNumber) {
  frame.Clear();
  for (int i = 0; i < 40; ++i) {
    frame.AddMesh(i % 2 ? MeshKind::Box : MeshKind::Capsule, glm::mat4(1.0f), glm::vec4(1));
  }
  frame.AddRope(rope, 0.05f, glm::vec4(1, 0, 0, 1));
  frame.AddParticle(glm::vec3(0.0f), 0.2f, glm::vec4(1));
  frame.AddQuad({0, 0}, {10, 10}, glm::vec4(1), SpriteKind::Star);
  // Texts of varying length, within what earlier frames held.
  frame.AddText(frameNumber % 2 ? "Level 12" : "Level 3", {0, 0}, {100, 40}, 20, glm::vec4(1));
  frame.AddLabel("score", {5, 5}, 16, glm::vec4(1));
}

TEST(RenderFrame, RefillingAfterWarmUpAllocatesNothing) {
  std::array<glm::vec3, 16> rope{};
  for (size_t i = 0; i < rope.size(); ++i) rope[i] = glm::vec3(0, -static_cast<float>(i), 0);
  RenderFrame frame;
  Fill(frame, rope, 0);
  // The second warm-up fill is needed because odd frames hold the longer text: "Level 12" has 8
  // characters and "Level 3" has 7. After both, no later frame needs more room.
  Fill(frame, rope, 1);
  const long before = testing::allocationCount.load();
  for (int f = 2; f < 10; ++f) Fill(frame, rope, f);
  EXPECT_EQ(testing::allocationCount.load() - before, 0);
}

TEST(RenderFrame, TextsAndRopesKeepTheirOwnRanges) {
  RenderFrame frame;
  const std::array<glm::vec3, 3> a{glm::vec3(0), glm::vec3(1), glm::vec3(2)};
  const std::array<glm::vec3, 2> b{glm::vec3(5), glm::vec3(6)};
  const std::array<glm::vec3, 1> single{glm::vec3(9)};
  frame.AddRope(a, 0.1f, glm::vec4(1));
  frame.AddRope(single, 0.1f, glm::vec4(1));  // too short to draw: dropped
  frame.AddRope(b, 0.1f, glm::vec4(1));
  ASSERT_EQ(frame.ropes.size(), 2u);
  // The second rope kept starts at index 3, right after the first one's three points. Had the
  // dropped rope left its point behind, this would read 9 instead of 5.
  EXPECT_EQ(frame.ropePoints[frame.ropes[1].firstPoint], glm::vec3(5));
  EXPECT_EQ(frame.ropes[1].pointCount, 2u);
  const UiDraw first = frame.AddText("Reset", {0, 0}, {0, 0}, 10, glm::vec4(1));
  const UiDraw label = frame.AddLabel("fps 60", {0, 0}, 10, glm::vec4(1));
  EXPECT_EQ(frame.TextOf(first), "Reset");
  EXPECT_EQ(frame.TextOf(label), "fps 60");
  EXPECT_EQ(frame.ui.size(), 1u);
  EXPECT_EQ(frame.labels.size(), 1u);
}

}  // namespace
}  // namespace airlift
