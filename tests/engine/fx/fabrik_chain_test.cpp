/*
 * Runs the FabrikChain component through whole engine frames and checks where the tip of a jointed
 * arm ends up. The fixture builds the arm and a separate goal object, but the chain has no target
 * until a test assigns the goal. Besides reaching the target, the chain has to keep its root in
 * place and its bone lengths unchanged.
 */
#include "engine/fx/fabrik_chain.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

// An arm of three 1 m bones along +x, each joint the child of the one before.
class FabrikTest : public ::testing::Test {
 protected:
  FabrikTest() : scene(engine.Scenes().CreateScene("t")) {
    SceneObject& arm = scene.CreateObject("Arm");
    chain = &arm.AddComponent<FabrikChain>();
    SceneObject* parent = nullptr;
    for (int i = 0; i < 4; ++i) {
      SceneObject& joint = scene.CreateObject("j" + std::to_string(i), parent);
      // Only the root is lifted; the others are offset from their parent, which puts the joints at
      // (0, 1, 0), (1, 1, 0), (2, 1, 0) and (3, 1, 0).
      joint.GetTransform().SetLocalPosition(i == 0 ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
      chain->joints.emplace_back(&joint.GetTransform());
      parent = &joint;
    }
    goal = &scene.CreateObject("Goal").GetTransform();
  }

  std::vector<glm::vec3> Pose() const {
    std::vector<glm::vec3> out;
    for (const auto& j : chain->joints) out.push_back(j->Position());
    return out;
  }
  void ExpectBonesKept() const {
    const auto pose = Pose();
    // Written as i + 1 < size because size() - 1 would wrap round for an empty pose.
    for (size_t i = 0; i + 1 < pose.size(); ++i) EXPECT_NEAR(glm::distance(pose[i], pose[i + 1]), 1.0f, 1e-4f) << i;
  }

  // The engine has to be declared before the scene reference, which the constructor initialises
  // from it.
  Engine engine;
  Scene& scene;
  FabrikChain* chain = nullptr;
  Transform* goal = nullptr;
};

struct Reach {
  glm::vec3 target;
  int frames;  // FABRIK converges slowly near full stretch; the chain solves every frame
};

class FabrikReach : public FabrikTest, public ::testing::WithParamInterface<Reach> {};

TEST_P(FabrikReach, ReachesReachableTargetWithin1mm) {
  goal->SetPosition(GetParam().target);
  chain->target.Reset(goal);
  for (int i = 0; i < GetParam().frames; ++i) engine.Frame();
  EXPECT_LT(glm::distance(chain->joints.back()->Position(), GetParam().target), 1e-3f);
  EXPECT_EQ(chain->joints[0]->Position(), glm::vec3(0, 1, 0));  // the root stays
  ExpectBonesKept();
}

// Measured from the root at (0, 1, 0), these targets are about 0.6 to 2.9 m away, within the arm's
// reach of 3 m.
INSTANTIATE_TEST_SUITE_P(Targets, FabrikReach,
                         ::testing::Values(Reach{{1.5f, 2.5f, 0.0f}, 1}, Reach{{0.0f, 1.0f, 2.0f}, 1},
                                           Reach{{-1.0f, 0.0f, 1.0f}, 1}, Reach{{0.5f, 1.2f, -0.3f}, 1},
                                           // on the straight chain's own line, nearly stretched
                                           Reach{{2.9f, 1.0f, 0.0f}, 3}));

TEST_F(FabrikTest, UnreachableTargetStretchesTowardsIt) {
  goal->SetPosition({0, 11, 0});
  chain->target.Reset(goal);
  engine.Frame();
  // The goal is 10 m above the root but the bones add up to 3 m, so the straight arm ends at
  // height 1 + 3 = 4.
  EXPECT_NEAR(glm::distance(chain->joints.back()->Position(), glm::vec3(0, 4, 0)), 0.0f, 1e-4f);
  ExpectBonesKept();
}

TEST_F(FabrikTest, DisabledChainDoesNotMove) {
  goal->SetPosition({1.5f, 2.5f, 0.0f});
  chain->target.Reset(goal);
  // The target is already set and reachable, so being disabled is the only thing that holds the
  // arm still. Once enabled, one frame is enough to catch up.
  chain->SetEnabled(false);
  const auto before = Pose();
  for (int i = 0; i < 10; ++i) engine.Frame();
  EXPECT_EQ(Pose(), before);
  chain->SetEnabled(true);
  engine.Frame();
  EXPECT_LT(glm::distance(chain->joints.back()->Position(), goal->Position()), 1e-3f);
}

TEST_F(FabrikTest, WithoutTargetDoesNotMove) {
  const auto before = Pose();
  engine.Frame();
  EXPECT_EQ(Pose(), before);
}

// Following a moving target frame after frame keeps the bone lengths of the first pose.
TEST_F(FabrikTest, FollowsMovingTarget) {
  chain->target.Reset(goal);
  for (int i = 0; i < 60; ++i) {
    const float a = i * 0.1f;
    // A circle of radius 1.5 round the root, half a metre off its plane: the goal stays about 1.58
    // m away, well in reach, and covers nearly a full turn in 60 steps.
    goal->SetPosition({1.5f * std::cos(a), 1.0f + 1.5f * std::sin(a), 0.5f});
    engine.Frame();
    EXPECT_LT(chain->LastError(), 1e-3f) << i;
  }
  ExpectBonesKept();
}

TEST(FabrikChainType, Registered) {
  const TypeInfo* type = TypeRegistry::Instance().Find("FabrikChain");
  // Stops here if the name is not registered, since the loop below dereferences the pointer.
  ASSERT_TRUE(type);
  for (const char* field : {"joints", "target", "iterations", "tolerance"})
    EXPECT_TRUE(type->FindField(field)) << field;
}

}  // namespace
}  // namespace airlift
