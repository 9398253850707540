/*
 * Checks how rope segments, their solver objects, attachments and blueprints are made, against a
 * running helicopter level. Each test builds its own level and waits for the first rope, because
 * the current rope and the handle serve as the reference for what is made next. Segments are
 * requested through one call that takes a pool, and the pool's content decides whether a ready
 * segment is handed out or a copy is made. The tests then step a frame and compare the objects,
 * their parents and their component settings.
 */
#include "game/rope/rope_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/assets/asset_database.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "game/rope/rope_handler.h"
#include "game/rope/rope_segment_pool.h"
#include "tests/game/rope/rope_level_fixture.h"

using rope_test::RopeLevel;

TEST(RopeUtils, ANewSegmentGetsASolverOfItsOwnAndLeavesTheOldRopeAlone) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  // The old rope's solver child count and rest length are read before the new segment is made, so
  // the later comparisons show whether making it disturbed the old rope.
  airlift::RopeActor* old = level.Handler().CurrentRope();
  airlift::SceneObject* oldSolver = old->Owner().Parent();
  const size_t oldChildren = oldSolver->Children().size();
  const float oldLength = old->RestLength();
  const auto prefab = level.Handler()._ropePrefab;
  // A pool that was never filled holds no segments, so this call has to copy the prefab on the
  // spot.
  RopeSegmentPool none;
  airlift::SceneObject* made = RopeUtils::CreateRope(glm::vec3(1.0f, 2.0f, 0.0f), old->GetTransform(), *prefab, none);
  ASSERT_NE(made, nullptr);
  level.Step();
  EXPECT_NE(made->Parent(), oldSolver);
  EXPECT_EQ(made->Parent()->Children().size(), 1u) << "the clone keeps copies of the old ropes";
  EXPECT_EQ(oldSolver->Children().size(), oldChildren);
  EXPECT_FLOAT_EQ(old->RestLength(), oldLength);
  // Compared exactly and after a step, so neither the placing nor one frame of the level may shift
  // the segment's object.
  EXPECT_EQ(made->GetTransform().Position(), glm::vec3(1.0f, 2.0f, 0.0f));
  auto* actor = made->GetComponent<airlift::RopeActor>();
  EXPECT_FLOAT_EQ(actor->maxBending, RopeUtils::MaxBending);
  EXPECT_TRUE(std::isinf(actor->tearResistanceMultiplier));
}

// A segment from the pool (made as the level loaded) is the segment a copy made on the spot
// would be: the same objects and components, in a solver object like the old one, placed
// alike; and once the pool is empty, segments are copied on the spot again.
TEST(RopeUtils, ASegmentFromThePoolIsTheOneACopyOnTheSpotWouldBe) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  airlift::RopeActor* old = level.Handler().CurrentRope();
  const auto prefab = level.Handler()._ropePrefab;
  // The scene's own solver object, which every rope's is copied from and which holds none.
  const auto* sceneSolver = level.Harness().ActiveScene().FindObjectOfType<airlift::ParticleSolver>();
  ASSERT_NE(sceneSolver, nullptr);
  ASSERT_TRUE(sceneSolver->Owner().Children().empty());
  RopeSegmentPool pool;
  pool.Fill(sceneSolver->Owner(), *prefab, 1);
  ASSERT_EQ(pool.Segments(), 1);
  RopeSegmentPool none;
  const glm::vec3 at(1.0f, 2.0f, 0.0f);
  airlift::SceneObject* pooled = RopeUtils::CreateRope(at, old->GetTransform(), *prefab, pool);
  airlift::SceneObject* copied = RopeUtils::CreateRope(at, old->GetTransform(), *prefab, none);
  // The count falling from 1 to 0 shows that the first call took the pooled segment, and the copy
  // made with the other pool left this one alone. The next call therefore meets an empty pool.
  EXPECT_EQ(pool.Segments(), 0);
  airlift::SceneObject* again = RopeUtils::CreateRope(at, old->GetTransform(), *prefab, pool);
  ASSERT_NE(pooled, nullptr);
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(again, nullptr);
  level.Step();
  // Lists the components' type names in their stored order, so two objects match only with the
  // same types, in the same number and order.
  const auto kinds = [](const airlift::SceneObject& o) {
    std::vector<std::string> names;
    for (const auto& c : o.Components()) {
      const airlift::Component& component = *c;
      // Through a reference to a polymorphic base, typeid gives the object's actual class, not the
      // base.
      names.push_back(typeid(component).name());
    }
    return names;
  };
  for (airlift::SceneObject* made : {pooled, again}) {
    EXPECT_EQ(kinds(*made), kinds(*copied));
    EXPECT_EQ(made->GetTransform().Position(), copied->GetTransform().Position());
    EXPECT_EQ(made->Parent()->name, copied->Parent()->name);
    // The solver objects must hang under the same parent, which makes them siblings in the scene.
    EXPECT_EQ(made->Parent()->Parent(), copied->Parent()->Parent());
    EXPECT_EQ(kinds(*made->Parent()), kinds(*copied->Parent()));
    EXPECT_EQ(made->Parent()->Children().size(), 1u);
    const auto* a = made->GetComponent<airlift::RopeActor>();
    const auto* b = copied->GetComponent<airlift::RopeActor>();
    EXPECT_EQ(a->maxBending, b->maxBending);
    EXPECT_EQ(a->tearResistanceMultiplier, b->tearResistanceMultiplier);
    const auto* s = made->Parent()->GetComponent<airlift::ParticleSolver>();
    const auto* t = copied->Parent()->GetComponent<airlift::ParticleSolver>();
    EXPECT_EQ(s->substeps, t->substeps);
    EXPECT_EQ(s->damping, t->damping);
    EXPECT_EQ(s->collisionMargin, t->collisionMargin);
  }
  // Blueprints and pins come from the pool while it holds them, then fresh.
  EXPECT_FLOAT_EQ(pool.TakeBlueprint()->resolution, RopeUtils::BlueprintResolution);
  airlift::SceneObject& pin = pool.TakePin(*level.HandleObject(), "RopeEnd");
  EXPECT_EQ(pin.name, "RopeEnd");
  EXPECT_EQ(pin.Parent(), level.HandleObject());
}

TEST(RopeUtils, AttachmentsTakeTheirIdsGroupAndKindAndNewBlueprintsHalfResolution) {
  RopeLevel level(rope_test::HeliLevel);
  ASSERT_TRUE(level.WaitForFirstRope());
  airlift::RopeActor& rope = *level.Handler().CurrentRope();
  airlift::Transform& target = level.HandleObject()->GetTransform();
  RopeUtils::SetNewAttachmentTargetById(1, rope, &target, false);
  airlift::ParticleAttachment* end = RopeUtils::GetAttachmentById(1, rope);
  EXPECT_EQ(end->target.Get(), &target);
  EXPECT_EQ(end->particleGroup, 1);
  EXPECT_FALSE(end->IsStatic());
  // The pointer fetched after the first call is read again below, so the second call has to change
  // that same attachment in place: the flag goes from false to true and IsStatic follows it.
  RopeUtils::SetNewAttachmentTargetById(1, rope, &target, true);
  EXPECT_TRUE(end->IsStatic());
  EXPECT_EQ(RopeUtils::GetAttachmentById(2, rope), nullptr);
  // Compared with a literal, not the named constant, so changing the constant fails here.
  EXPECT_FLOAT_EQ(RopeUtils::CreateNewBlueprint()->resolution, 0.5f);
}
