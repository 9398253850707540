/*
 * Checks that a scene's tween manager, stepped by hand with no engine frames, finishes 600 running
 * tweens without touching the heap.
 */
#include <gtest/gtest.h>


#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tweens.h"

#include "tests/support/allocation_count.h"

namespace airlift {
namespace {

// Once started, tweens advance, complete and free their slots without allocating.
TEST(TweenAllocation, AdvancingAllocatesNothing) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("t");
  std::vector<Transform*> transforms;
  for (int i = 0; i < 200; ++i) transforms.push_back(&scene.CreateObject("o").GetTransform());
  float sink = 0.0f;
  TweenManager& manager = Tweens::Of(scene);
  for (int i = 0; i < 200; ++i) {
    Tweens::Move(*transforms[i], {1, 2, 3}, 0.1f + 0.01f * i).SetEase(Ease::InOutCubic);
    Tweens::RotateEuler(*transforms[i], {0, 90, 0}, 0.5f).SetRealtime();
    Tweens::Value(scene, 0, 1, 0.2f, [&sink](float v) { sink += v; });
  }
  // Read after all tweens are started, because creating objects and filling the vector may
  // allocate.
  const long before = testing::allocationCount.load();
  ASSERT_GT(before, 0);  // the counter sees this program's allocations
  // 240 steps make 4 s, past the longest move of 0.1 + 0.01 * 199 = 2.09 s, so completions fall
  // inside the counted stretch too.
  for (int frame = 0; frame < 240; ++frame) manager.Advance(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_EQ(testing::allocationCount.load(), before);
  EXPECT_EQ(manager.ActiveCount(), 0);
}

}  // namespace
}  // namespace airlift
