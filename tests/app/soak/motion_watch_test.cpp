#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/tools/motion_watch.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input_replay.h"
#include "engine/runtime/runtime.h"
#include "game/flow/game_controller.h"
#include "tests/engine/rope/rope_scene.h"

namespace airlift {
namespace {

using test::AddSwing;
using test::RopeScene;

constexpr float kDt = 1.0f / 60.0f;

// A rope swinging a ball: calm, then a particle thrown 5 m in one frame and an element
// pulled long, as a rope whipping about does. The watch names each and keeps its peak.
TEST(MotionWatch, ReadsASwingAndNamesWhatWhips) {
  RopeScene s;
  SceneObject& ball = AddSwing(s);
  MotionWatch watch;
  float fastestParticle = 0.0f;
  float fastestBody = 0.0f;
  for (int f = 0; f < 60; ++f) {
    s.Step();
    const MotionSample sample = watch.Read(*s.scene, kDt);
    watch.Take(sample, MotionWatch::Play, f);
    fastestParticle = std::max(fastestParticle, sample.particleSpeed);
    fastestBody = std::max(fastestBody, sample.bodySpeed);
    EXPECT_EQ(MotionBeyond(sample, MotionBounds{}), "") << "frame " << f;
  }
  // Falling 3 m from level: a few m/s, body and rope alike (v = sqrt(2 g h) is 7.7 m/s).
  EXPECT_GT(fastestBody, 2.0f);
  EXPECT_LT(fastestBody, 9.0f);
  EXPECT_GT(fastestParticle, 2.0f);
  EXPECT_LT(fastestParticle, 12.0f);
  EXPECT_EQ(watch.Of(MotionWatch::Play).bodySpeed.who, "rigid body 'ball'");
  EXPECT_EQ(watch.Of(MotionWatch::End).bodySpeed.frame, -1);

  const int particle = s.rope->Particles()[3];
  const glm::vec3 at = s.rope->ParticlePosition(particle);
  s.solver->Simulation().MoveParticle(particle, at + glm::vec3(0, 5, 0));
  const MotionSample sample = watch.Read(*s.scene, kDt);
  watch.Take(sample, MotionWatch::End, 60);
  EXPECT_NEAR(sample.particleSpeed, 5.0f / kDt, 10.0f);
  EXPECT_EQ(sample.particle, "rope 0 'solver/rope' particle 3");
  EXPECT_GT(sample.Stretch(), 10.0f);
  const std::string beyond = MotionBeyond(sample, MotionBounds{});
  EXPECT_NE(beyond.find("rope 0 'solver/rope' particle 3: speed 300"), std::string::npos) << beyond;
  // One of the particle's two elements, now 5 m long.
  EXPECT_NE(beyond.find(" m long against a rest length of 0.20 m, beyond 4.0 times"), std::string::npos) << beyond;
  EXPECT_TRUE(sample.element == "rope 0 'solver/rope' element 2" || sample.element == "rope 0 'solver/rope' element 3")
      << sample.element;
  EXPECT_EQ(watch.Of(MotionWatch::End).particleSpeed.frame, 60);
  EXPECT_LT(watch.Of(MotionWatch::Play).particleSpeed.value, 12.0f);
  (void)ball;
}

// A particle the reading before did not see (a new rope, another scene) has no speed yet.
TEST(MotionWatch, ANewSceneStartsAfresh) {
  MotionWatch watch;
  RopeScene first;
  AddSwing(first);
  first.Step(30);
  watch.Read(*first.scene, kDt);
  RopeScene second;
  AddSwing(second);
  second.solver->Simulation().MoveParticle(second.rope->Particles()[2], {0, 50, 0});
  EXPECT_EQ(watch.Read(*second.scene, kDt).particleSpeed, 0.0f);
}

// The ends of real levels, played by their recorded wins to the win panel: the chain is
// pulled in, the bots fall and hang as ragdolls and fly off under the helicopter, and nothing
// whips or is flung. Level 14's middle bot, freed by its lower rope, was snatched by its
// upper one (130 m/s, then the chain flew apart); level 17's ropes were pulled through the set.
struct LevelEndCase {
  const char* name;
  int buildIndex;
};

class LevelEndTest : public ::testing::TestWithParam<LevelEndCase> {};

TEST_P(LevelEndTest, StaysWithinTheMotionBounds) {
  const LevelEndCase& c = GetParam();
  const std::filesystem::path assets = DefaultAssetsRoot();
  InputReplay replay;
  std::vector<std::string> errors;
  ASSERT_TRUE(replay.Load(assets / "replays" / "levels" / (std::string(c.name) + ".jsonl"), errors));
  const std::filesystem::path data = std::filesystem::temp_directory_path() / ("airlift_level_end_" + std::string(c.name));
  std::filesystem::remove_all(data);
  RuntimeOptions options;
  options.input = &replay;
  options.dataDir = data;
  Runtime runtime(options);
  ASSERT_TRUE(runtime.StartScene(c.buildIndex));
  Engine& engine = runtime.GetEngine();
  MotionWatch watch;
  long decided = -1;
  // The win panel comes 6 s after the decision; the helicopter has flown off by then.
  constexpr long kAfter = 6 * 60 + 30;
  for (long frame = 1; frame <= replay.LastFrame() + kAfter && (decided < 0 || frame <= decided + kAfter); ++frame) {
    engine.Frame(1.0 / 60.0);
    Scene* scene = engine.ActiveScene();
    ASSERT_NE(scene, nullptr);
    const GameController* controller = scene->FindObjectOfType<GameController>();
    if (decided < 0 && controller && controller->IsDecided()) decided = frame;
    const MotionSample sample = watch.Read(*scene, kDt);
    watch.Take(sample, decided < 0 ? MotionWatch::Play : MotionWatch::End, frame);
    if (decided >= 0) {
      ASSERT_EQ(MotionBeyond(sample, MotionBounds{}), "") << c.name << ", frame " << frame << ", "
                                                          << frame - decided << " after the decision";
    }
  }
  ASSERT_GE(decided, 0) << c.name << ": the recorded win did not decide the level";
  const GameController* controller = engine.ActiveScene()->FindObjectOfType<GameController>();
  ASSERT_NE(controller, nullptr);
  EXPECT_TRUE(controller->IsWon());
  // It moved: the bots fell and swung and flew away.
  EXPECT_GT(watch.Of(MotionWatch::End).bodySpeed.value, 3.0f) << MotionWatch::Describe(watch.Of(MotionWatch::End));
  std::filesystem::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelEndTest,
                         ::testing::Values(LevelEndCase{"level_02", 2}, LevelEndCase{"level_14", 13},
                                           LevelEndCase{"level_17", 16}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace airlift
