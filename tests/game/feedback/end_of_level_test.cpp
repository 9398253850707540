// The camera's glide to a bot and its turn to the target after the explosion delay, and the
// end-of-level particle effect.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/transform.h"
#include "engine/fx/particle_effect.h"
#include "engine/render/camera.h"
#include "game/feedback/camera_handler.h"
#include "game/feedback/visual_effects_manager.h"
#include "tests/game/characters/level_fixture.h"

namespace airlift::testing {
namespace {

// Builds a camera at (1, 3, 12) with its own target at (6, 9, 0). The tests call MakeCamera before
// Build, so the handler's fields are set by the time the scene starts.
class CameraHandlerTest : public LevelFixture {
 protected:
  CameraHandler& MakeCamera(float followSpeed) {
    SceneObject& camera = scene->CreateObject("Main Camera");
    camera.tag = "MainCamera";
    camera.GetTransform().SetPosition({1, 3, 12});
    camera.AddComponent<Camera>();
    target = &scene->CreateObject("Target");
    target->GetTransform().SetPosition({6, 9, 0});
    // The same string is given as `_target` below, which is how the field finds this object.
    ids["target"] = target;
    auto& handler = camera.AddComponent<CameraHandler>();
    SetField(handler, "_followSpeed", followSpeed);
    SetField(handler, "_target", "target");
    return handler;
  }
  // Degrees between the camera's forward axis and the direction to the target.
  float OffTarget(const CameraHandler& handler) {
    const Transform& t = handler.GetTransform();
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN; the clamp keeps the angle a number.
    return glm::degrees(std::acos(std::clamp(
        glm::dot(glm::normalize(t.Forward()), glm::normalize(target->GetTransform().Position() - t.Position())), -1.0f,
        1.0f)));
  }
  // Belongs to the latest MakeCamera call; a test with two cameras has to set it back before
  // measuring the first.
  SceneObject* target = nullptr;
};

// The camera starts at height 3 and the bot stands at 7, so a one-second linear glide covers 4 m
// at 4/60 m a step. The bot's x and z differ from the camera's, so following it along those axes
// would show.
TEST_F(CameraHandlerTest, MoveToBotGlidesToTheBotsHeightInOneSecondKeepingXAndZ) {
  CameraHandler& handler = MakeCamera(0.1f);
  Build();
  SceneObject& bot = scene->CreateObject("Bot");
  bot.GetTransform().SetPosition({-4, 7, 2});
  handler.MoveToBot(bot.GetTransform());
  std::vector<float> heights;
  // 66 steps are 1.1 s, a few more than the glide's sixty, so the last height is read after
  // arrival.
  for (int i = 0; i < 66; ++i) {
    harness.Step();
    const glm::vec3 p = handler.GetTransform().Position();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 12.0f);
    heights.push_back(p.y);
  }
  // Stops at the step into heights[58], still within the glide, because the arriving step may be
  // cut short to land on the exact height.
  for (size_t i = 1; i < 59; ++i) EXPECT_NEAR(heights[i] - heights[i - 1], 4.0f / 60.0f, 1e-3f) << i;  // linear
  EXPECT_FLOAT_EQ(heights.back(), 7.0f);
  // A bot at the camera's own height leaves it where it is.
  bot.GetTransform().SetPosition({9, 7, -3});
  handler.MoveToBot(bot.GetTransform());
  // Longer than a whole glide, so a move in progress would have ended and its result would be
  // seen.
  harness.StepSeconds(1.2);
  EXPECT_LT(glm::distance(handler.GetTransform().Position(), glm::vec3(1, 7, 12)), 1e-5f);
}

TEST_F(CameraHandlerTest, AfterTheDelayItTurnsToTheTargetAStepAtATime) {
  tuning->TimeToWaitBeforeExplosion = 1.0f;
  CameraHandler& handler = MakeCamera(0.1f);
  Build();
  const glm::quat rest = handler.GetTransform().Rotation();
  target->GetTransform().SetPosition({-6, 2, 0});  // moving the target changes nothing before
  // Idle time as long as the delay itself: were the delay counted from the start of the scene and
  // not from Finish, the camera would already be following at the check below.
  harness.StepSeconds(1.0);
  Finish();
  harness.StepSeconds(0.95);
  EXPECT_FALSE(handler.IsFollowing());
  EXPECT_LT(glm::length(
                glm::vec4(handler.GetTransform().Rotation().x - rest.x, handler.GetTransform().Rotation().y - rest.y,
                          handler.GetTransform().Rotation().z - rest.z, handler.GetTransform().Rotation().w - rest.w)),
            1e-6f);
  std::vector<float> off;
  // About 0.05 s of the delay is left, so the first three or so of these steps still wait and the
  // remainder of the 1.5 s shows the turn.
  for (int i = 0; i < 90; ++i) {
    harness.Step();
    off.push_back(OffTarget(handler));
  }
  EXPECT_TRUE(handler.IsFollowing());
  // No overshoot (acos is coarse near 0, hence the 0.05 degree slack).
  for (size_t i = 5; i < off.size(); ++i) EXPECT_LE(off[i], off[i - 1] + 0.05f) << i;
  // Entry 5 is taken after six steps, only about three into the turn, so a camera that snapped
  // round would already be under one degree.
  EXPECT_GT(off[5], 1.0f) << "a glide, not a jump";
  EXPECT_LT(off.back(), 0.1f);
}

// The two ends of the follow speed, with one camera for each in the same scene.
TEST_F(CameraHandlerTest, FollowSpeedOneLooksStraightAtItAndZeroNeverTurns) {
  tuning->TimeToWaitBeforeExplosion = 0.0f;
  CameraHandler& snap = MakeCamera(1.0f);
  // The second MakeCamera call replaces `target`, so the first camera's is kept here and put back
  // before OffTarget measures `snap`.
  SceneObject* snapTarget = target;
  CameraHandler& still = MakeCamera(0.0f);
  Build();
  const glm::quat rest = still.GetTransform().Rotation();
  Finish();
  harness.Step(3);
  target = snapTarget;
  EXPECT_LT(OffTarget(snap), 0.05f);
  // A quaternion and its negative are the same rotation, hence the absolute value. This line and
  // the next hold it within 1e-6 of 1 from both sides, which means the camera has not turned.
  EXPECT_LT(std::abs(glm::dot(still.GetTransform().Rotation(), rest)) - 1.0f, 1e-6f);
  EXPECT_GT(std::abs(glm::dot(still.GetTransform().Rotation(), rest)), 1.0f - 1e-6f);
}

class EffectTest : public LevelFixture {};

TEST_F(EffectTest, TheEndEffectPlaysOnceAfterTheExplosionDelay) {
  tuning->TimeToWaitBeforeExplosion = 1.0f;
  SceneObject& effect = Spawn("templates/end_effect.json", {0, 3, 0});
  Build();
  ParticleEffect& particles = *effect.GetComponentInChildren<ParticleEffect>();
  // Runs a full delay's length before the finish, to show that the wait starts at Finish and not
  // with the scene.
  harness.StepSeconds(1.0);
  EXPECT_FALSE(particles.IsPlaying());
  Finish();
  harness.StepSeconds(0.95);
  EXPECT_FALSE(particles.IsPlaying());
  EXPECT_EQ(particles.ParticleCount(), 0);
  // 0.95 + 0.1 = 1.05 s since the finish, so the 1 s delay ends inside this span.
  harness.StepSeconds(0.1);
  EXPECT_TRUE(particles.IsPlaying());
  EXPECT_GT(particles.ParticleCount(), 100);
  // Random lifetimes up to the effect's largest.
  EXPECT_FLOAT_EQ(particles.startLifetime.min, 0.0f);
  // The template's own lifetime is a constant 2, as the next test reads with `_changeLifetime`
  // off; the range from 0 to 2.5 is the manager's doing.
  EXPECT_FLOAT_EQ(particles.startLifetime.max, 2.5f);
  for (float life : particles.Lifetimes()) EXPECT_LE(life, 2.5f);
  // Once: a single burst, no second play.
  harness.StepSeconds(4.0);
  // Four seconds outlast the longest lifetime of 2.5 s, so particles still alive here would have
  // come from a later burst.
  EXPECT_FALSE(particles.IsPlaying());
  EXPECT_EQ(particles.ParticleCount(), 0);
}

TEST_F(EffectTest, WithoutAParticleEffectNothingHappensAndTheSceneLifetimeStaysOtherwise) {
  // A manager with no particle effect on its object goes through the same finish as the complete
  // one.
  SceneObject& bare = scene->CreateObject("Bare");
  bare.AddComponent<VisualEffectsManager>();
  SceneObject& plain = Spawn("templates/end_effect.json", {0, 3, 0});
  // Set before Build, so the manager starts with the lifetime change already off.
  SetField(*plain.GetComponent<VisualEffectsManager>(), "_changeLifetime", false);
  ParticleEffect& particles = *plain.GetComponentInChildren<ParticleEffect>();
  Build();
  Finish();
  // No delay is set in this test, so the fixture's own value applies and has to run out within 1.1
  // s.
  harness.StepSeconds(1.1);
  EXPECT_TRUE(particles.IsPlaying());
  EXPECT_TRUE(particles.startLifetime.IsConstant());
  EXPECT_FLOAT_EQ(particles.startLifetime.min, 2.0f);
  // Neither manager, the bare one included, leaves a routine waiting.
  EXPECT_EQ(harness.GetEngine().ActiveScene()->Routines().RunningCount(), 0u);
}

}  // namespace
}  // namespace airlift::testing
