// The mover: legs timed by length and turn, back and forth through its poses at a steady pace,
// frozen by the end of the level or allowed to finish its leg by Space; the editor actions.
#include "game/level_objects/moving_script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/input/input.h"
#include "tests/game/characters/level_fixture.h"

namespace airlift::testing {
namespace {

class MovingScriptTest : public LevelFixture {
 protected:
  MovingScript& Mover(const nlohmann::json& poses, float duration, glm::vec3 at) {
    SceneObject& object = Spawn("templates/mover.json", at);
    MovingScript& mover = *object.GetComponent<MovingScript>();
    SetField(mover, "_positions", poses);
    SetField(mover, "_animationDuration", duration);
    return mover;
  }
  // Positions of the object every frame for `seconds`.
  std::vector<glm::vec3> Track(MovingScript& mover, double seconds) {
    std::vector<glm::vec3> path;
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) {
      harness.Step();
      path.push_back(mover.GetTransform().Position());
    }
    return path;
  }
};

// (0,0,0), (3,0,0), (3,3,0) in 6 s: 3 s a leg, A->B, B->C, C->B, B->A, A->B.
TEST_F(MovingScriptTest, LegsRunBackAndForthAtOneSteadyPace) {
  MovingScript& mover = Mover(
      nlohmann::json::parse(R"([{"position":[0,0,0]},{"position":[3,0,0]},{"position":[3,3,0]}])"), 6.0f, {0, 0, 0});
  Build();
  EXPECT_NEAR(mover.ReturnTimePerDistanceUnit(), 1.0f, 1e-5f);
  const std::vector<glm::vec3> path = Track(mover, 15.2);
  const auto At = [&](double t) { return path[static_cast<size_t>(t * 60.0 + 0.5) - 1]; };
  const glm::vec3 A{0, 0, 0}, B{3, 0, 0}, C{3, 3, 0};
  EXPECT_LT(glm::distance(At(3.0), B), 0.06f);
  EXPECT_LT(glm::distance(At(6.0), C), 0.06f);
  EXPECT_LT(glm::distance(At(9.0), B), 0.06f);
  EXPECT_LT(glm::distance(At(12.0), A), 0.06f);
  EXPECT_LT(glm::distance(At(15.0), B), 0.06f);
  EXPECT_LT(glm::distance(At(1.5), glm::vec3(1.5f, 0, 0)), 0.06f);
  // 1 m/s all the way, turns included: no frame faster or slower (the frame at a turn may
  // split its step between two legs).
  for (size_t i = 1; i < path.size(); ++i) {
    const float speed = glm::distance(path[i], path[i - 1]) * 60.0f;
    EXPECT_LE(speed, 1.0f + 1e-3f) << i;
    if (i % 180 > 2 && i % 180 < 178) {
      EXPECT_NEAR(speed, 1.0f, 2e-3f) << i;
    }
  }
}

// One metre and a quarter turn count 1.5 units: 3 s for a 3 s pass.
TEST_F(MovingScriptTest, ATurnCountsAsDistance) {
  MovingScript& mover = Mover(
      nlohmann::json::parse(R"([{"position":[0,0,0],"rotation":[0,0,0]},{"position":[1,0,0],"rotation":[0,90,0]}])"),
      3.0f, {0, 0, 0});
  Build();
  EXPECT_NEAR(mover.ReturnTimePerDistanceUnit(), 2.0f, 1e-4f);
  harness.StepSeconds(1.5);
  EXPECT_NEAR(mover.GetTransform().Position().x, 0.5f, 0.02f);
  EXPECT_NEAR(mover.GetTransform().EulerAngles().y, 45.0f, 1.0f);
  harness.StepSeconds(1.5);
  EXPECT_NEAR(mover.GetTransform().Position().x, 1.0f, 0.02f);
}

TEST_F(MovingScriptTest, TheEndOfTheLevelFreezesItMidLegAfterTheExplosionDelay) {
  tuning->TimeToWaitBeforeExplosion = 1.0f;
  MovingScript& mover = Mover(nlohmann::json::parse(R"([{"position":[0,0,0]},{"position":[4,0,0]}])"), 4.0f, {0, 0, 0});
  Build();
  harness.StepSeconds(0.5);
  Finish();
  const std::vector<glm::vec3> during = Track(mover, 1.0);
  EXPECT_GT(during.back().x, during.front().x + 0.9f) << "still moving within the delay";
  harness.Step();
  const glm::vec3 stopped = mover.GetTransform().Position();
  EXPECT_NEAR(stopped.x, 1.5f, 0.05f);
  EXPECT_FALSE(mover.IsMoving());
  harness.StepSeconds(6.0);
  EXPECT_LT(glm::distance(mover.GetTransform().Position(), stopped), 1e-5f) << "and never moves again";
}

TEST_F(MovingScriptTest, SpaceLetsTheCurrentLegFinishAndStartsNoOther) {
  MovingScript& mover = Mover(nlohmann::json::parse(R"([{"position":[0,0,0]},{"position":[2,0,0]}])"), 2.0f, {0, 0, 0});
  Build();
  harness.StepSeconds(0.5);
  harness.Key(Key::Space);
  EXPECT_FALSE(mover.IsMoving());
  harness.StepSeconds(2.0);
  EXPECT_NEAR(mover.GetTransform().Position().x, 2.0f, 1e-3f);
  harness.StepSeconds(2.0);
  EXPECT_NEAR(mover.GetTransform().Position().x, 2.0f, 1e-3f);
}

TEST_F(MovingScriptTest, WithoutTwoDistinctPosesItStaysWhereTheSceneSetIt) {
  std::vector<MovingScript*> movers;
  for (const char* poses : {R"([])", R"([{"position":[1,2,3]}])", R"([{"position":[1,2,3]},{"position":[1,2,3]}])"}) {
    movers.push_back(&Mover(nlohmann::json::parse(poses), 3.0f, {5.0f * movers.size(), 1, 0}));
  }
  Build();
  harness.StepSeconds(1.0);
  for (size_t i = 0; i < movers.size(); ++i) {
    EXPECT_FALSE(movers[i]->IsMoving()) << i;
    EXPECT_LT(glm::distance(movers[i]->GetTransform().Position(), glm::vec3(5.0f * i, 1, 0)), 1e-5f) << i;
  }
  EXPECT_EQ(harness.Log().Count("needs two poses apart"), 3u);
}

// The editor actions, run as --edit runs them: record two poses, jump to either end, clear.
TEST_F(MovingScriptTest, TheEditorActionsRecordAndRecallPoses) {
  SceneObject& object = Spawn("templates/mover.json", {1, 2, 3});
  MovingScript& mover = *object.GetComponent<MovingScript>();
  Call(mover, "ResetPositionsList");
  Call(mover, "SaveCurrentPosition");
  object.GetTransform().SetPosition({4, 2, 3});
  object.GetTransform().SetEulerAngles({0, 30, 0});
  Call(mover, "SaveCurrentPosition");
  ASSERT_EQ(mover.Positions().size(), 2u);
  Call(mover, "ReturnToFirstPosition");
  EXPECT_LT(glm::distance(object.GetTransform().Position(), glm::vec3(1, 2, 3)), 1e-5f);
  Call(mover, "ReturnToLastPosition");
  EXPECT_LT(glm::distance(object.GetTransform().Position(), glm::vec3(4, 2, 3)), 1e-5f);
  EXPECT_NEAR(object.GetTransform().EulerAngles().y, 30.0f, 1e-3f);
  // Played, the recorded poses run; after one reversal the last entry is the first pose.
  Call(mover, "ReturnToFirstPosition");
  SetField(mover, "_animationDuration", 1.0f);
  Build();
  harness.StepSeconds(1.2);
  Call(mover, "ReturnToLastPosition");
  EXPECT_LT(glm::distance(object.GetTransform().Position(), glm::vec3(1, 2, 3)), 1e-4f);
  Call(mover, "ResetPositionsList");
  EXPECT_TRUE(mover.Positions().empty());
  Call(mover, "ReturnToFirstPosition");  // nothing to return to: stays
}

}  // namespace
}  // namespace airlift::testing
