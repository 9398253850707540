#include "game/rope/rope_utils.h"

#include <gtest/gtest.h>

#include <cmath>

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
  airlift::RopeActor* old = level.Handler().CurrentRope();
  airlift::SceneObject* oldSolver = old->Owner().Parent();
  const size_t oldChildren = oldSolver->Children().size();
  const float oldLength = old->RestLength();
  const auto prefab = level.Handler()._ropePrefab;
  RopeSegmentPool none;
  airlift::SceneObject* made = RopeUtils::CreateRope(glm::vec3(1.0f, 2.0f, 0.0f), old->GetTransform(), *prefab, none);
  ASSERT_NE(made, nullptr);
  level.Step();
  EXPECT_NE(made->Parent(), oldSolver);
  EXPECT_EQ(made->Parent()->Children().size(), 1u) << "the clone keeps copies of the old ropes";
  EXPECT_EQ(oldSolver->Children().size(), oldChildren);
  EXPECT_FLOAT_EQ(old->RestLength(), oldLength);
  EXPECT_EQ(made->GetTransform().Position(), glm::vec3(1.0f, 2.0f, 0.0f));
  auto* actor = made->GetComponent<airlift::RopeActor>();
  EXPECT_FLOAT_EQ(actor->maxBending, RopeUtils::MaxBending);
  EXPECT_TRUE(std::isinf(actor->tearResistanceMultiplier));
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
  RopeUtils::SetNewAttachmentTargetById(1, rope, &target, true);
  EXPECT_TRUE(end->IsStatic());
  EXPECT_EQ(RopeUtils::GetAttachmentById(2, rope), nullptr);
  EXPECT_FLOAT_EQ(RopeUtils::CreateNewBlueprint()->resolution, 0.5f);
}
