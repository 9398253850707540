// The look of every level during play: once Play is pressed the camera eases in from the start
// panel's framing, along a straight line, without a jump, a jolt or an overshoot, and then the
// level's figures fill the play area under the top bar. Each level is played by its recorded
// win, so that what moves in play (throws, fastened bots, lifts, the hovering helicopter) must
// stay on screen too, up to the level's decision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <glm/gtx/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/input/input_replay.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "game/flow/camera_fit.h"
#include "game/flow/view.h"
#include "game/rope/handle.h"
#include "tests/game/levels/level_figures.h"
#include "tests/support/build_list.h"
#include "tests/support/scene_harness.h"

namespace {

using airlift::SceneObject;
using airlift::UiRect;
using airlift::testing::HarnessOptions;
using airlift::testing::SceneHarness;
using level_test::Describe;

// Pixels kept between a figure and the screen's edge or the top bar.
constexpr float kMargin = 2.0f;
// Of the play area, the share the figures' box spans along its fuller axis (the width, in every
// level) once the camera has arrived: the fit makes it touch the area's two sides, less what
// the figures moved during the ease (level 35's, 0.94, the least). At the start panel they span
// 0.63 to 1.0 of it: the widest sets, already as wide as it, only move down in it.
constexpr float kLeastFill = 0.9f;

UiRect RectOf(SceneHarness& game, const std::string& path) {
  return level_test::CanvasRect(game, path);
}

std::string SceneName(int index) {
  return std::filesystem::path(airlift::testing::BuildListScenes()[static_cast<size_t>(index)].get<std::string>())
      .stem()
      .string();
}

// What the figures look like from the camera now: every figure whole on screen and under the
// top bar (`top`, pixels), and the box around them all.
struct Look {
  UiRect all{glm::vec2(1e9f), glm::vec2(-1e9f)};
  std::string fault;  // the first figure off screen or under the bar
};

Look LookAt(const airlift::Camera& camera, const std::vector<SceneObject*>& figures, glm::vec2 screen, float top) {
  Look look;
  // The handle flies where it is thrown, on screen or not, and rides in a bot's hand between
  // throws: it belongs to no figure here.
  const Handle* handle = camera.GetScene()->FindObjectOfType<Handle>();
  for (const SceneObject* figure : figures) {
    const UiRect box = level_test::ScreenBox(camera, *figure, handle ? &handle->Owner() : nullptr);
    if (box.min.x > box.max.x) continue;  // drawn no more (a bot let go at the end)
    look.all.min = glm::min(look.all.min, box.min);
    look.all.max = glm::max(look.all.max, box.max);
    if (!look.fault.empty()) continue;
    if (box.min.x < kMargin || box.max.x > screen.x - kMargin || box.min.y < kMargin) {
      look.fault = figure->name + " at " + Describe(box) + " is cut by the screen's edge";
    } else if (box.max.y > top - kMargin) {
      look.fault = figure->name + " at " + Describe(box) + " is under the top bar (from y " + std::to_string(top) + ")";
    }
  }
  return look;
}

// Each level of the build list, by its place in it, played by its recorded win on the design's
// 9:16 screen, for which the wins were recorded.
class LevelPlayFraming : public ::testing::TestWithParam<int> {};

TEST_P(LevelPlayFraming, TheCameraEasesInAndTheFiguresFillThePlayAreaUntilTheDecision) {
  const int index = GetParam();
  const std::string name = SceneName(index);
  airlift::InputReplay replay;
  std::vector<std::string> errors;
  ASSERT_TRUE(replay.Load(std::string(AIRLIFT_SOURCE_DIR) + "/assets/replays/levels/" + name + ".jsonl", errors))
      << (errors.empty() ? "" : errors.front());
  HarnessOptions options;
  options.input = &replay;
  SceneHarness game(options);
  ASSERT_TRUE(game.Load(index));
  const GameController* controller = game.Find<GameController>();
  const CameraFit* fit = game.Find<CameraFit>();
  const airlift::Camera* camera = airlift::Camera::Main(game.ActiveScene());
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(fit, nullptr);
  ASSERT_NE(camera, nullptr);
  const airlift::Transform& pose = camera->GetTransform();

  // The start panel's framing holds until play begins.
  const glm::vec3 start = pose.Position();
  ASSERT_TRUE(game.StepUntil([&] { return controller->ReturnIfCanShoot() || pose.Position() != start; }, 600))
      << "Play was not pressed";
  ASSERT_TRUE(controller->ReturnIfCanShoot()) << "the camera moved before play";
  const std::vector<SceneObject*> figures = level_test::Figures(game.ActiveScene());
  ASSERT_GE(figures.size(), 2u) << "a bot and the helicopter";
  ASSERT_TRUE(fit->IsEasing() || fit->IsFramedForPlay());
  const glm::vec2 screen = camera->PixelSize();
  const float top = std::min(RectOf(game, "GameplayPanel/Restart").min.y, RectOf(game, "LevelBadge").min.y);

  // The ease, a frame at a time: along the straight line from the start to the play framing,
  // never back and never past it, leaving and arriving at rest, its speed changing smoothly.
  std::vector<glm::vec3> path{start, pose.Position()};
  while (fit->IsEasing() && path.size() < 600) {
    game.Step();
    path.push_back(pose.Position());
    const Look look = LookAt(*camera, figures, screen, screen.y);
    EXPECT_TRUE(look.fault.empty()) << look.fault << " during the ease, frame " << path.size() - 2;
  }
  ASSERT_TRUE(fit->IsFramedForPlay());
  const glm::vec3 end = path.back();
  const float way = glm::length(end - start);
  ASSERT_GT(way, 0.5f) << "the camera stayed where the start panel had it";
  const int frames = static_cast<int>(path.size()) - 1;
  EXPECT_NEAR(frames, fit->playEaseTime * 60.0f, 3.0f);
  const glm::vec3 along = (end - start) / way;
  float previous = 0.0f, previousStep = 0.0f, fastest = 0.0f, largestChange = 0.0f;
  for (size_t k = 1; k < path.size(); ++k) {
    const float s = glm::dot(path[k] - start, along);
    EXPECT_LT(glm::length(path[k] - start - s * along), 1e-3f) << "off the line at frame " << k;
    EXPECT_GE(s, previous - 1e-4f) << "back at frame " << k;
    EXPECT_LE(s, way + 1e-4f) << "past the framing at frame " << k;
    const float step = s - previous;
    fastest = std::max(fastest, step);
    largestChange = std::max(largestChange, std::abs(step - previousStep));
    previous = s;
    previousStep = step;
  }
  const float mean = way / static_cast<float>(frames);
  // The smooth ease peaks at 15/8 of its mean speed and changes its speed by at most a sixth of
  // the mean from one frame to the next; a jump, or a start at speed, is a whole mean or more.
  EXPECT_LT(fastest, 2.0f * mean);
  EXPECT_LT(glm::length(path[2] - path[0]), 0.1f * mean) << "starts at speed";
  EXPECT_LT(glm::length(path[path.size() - 1] - path[path.size() - 2]), 0.1f * mean) << "stops short";
  EXPECT_LT(largestChange, 0.25f * mean);

  // Arrived: the figures fill the play area along one axis...
  const UiRect area = RectOf(game, "PlayArea");
  ASSERT_GT(area.Width(), 0.0f);
  EXPECT_LE(area.max.y, top) << "the play area is under the top bar";
  const Look arrived = LookAt(*camera, figures, screen, top);
  const float fill = std::max(arrived.all.Width() / area.Width(), arrived.all.Height() / area.Height());
  EXPECT_GE(fill, kLeastFill) << "the figures at " << Describe(arrived.all) << " in the play area at "
                              << Describe(area);

  // ... and stay on screen, under the bar, while the level is played to its decision; the
  // camera stays put meanwhile.
  int played = 0;
  for (; played < 60 * 60 && !controller->IsDecided(); ++played) {
    game.Step();
    if (pose.Position() != end) {
      ADD_FAILURE() << "the camera moved during play, frame " << played;
      break;
    }
    const Look look = LookAt(*camera, figures, screen, top);
    if (!look.fault.empty()) {
      ADD_FAILURE() << look.fault << ", " << played << " frames after the ease (frame "
                    << game.GetEngine().GetTime().FrameCount() << ")";
      break;
    }
  }
  EXPECT_TRUE(controller->IsDecided()) << "the recorded win decided nothing in a minute";
}

INSTANTIATE_TEST_SUITE_P(BuildList, LevelPlayFraming,
                         ::testing::Range(1, static_cast<int>(airlift::testing::BuildListScenes().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });

// On a taller phone the play framing fills that screen's own play area, as it is laid out for it.
class TallPhonePlayFraming : public ::testing::TestWithParam<int> {};

TEST_P(TallPhonePlayFraming, TheFiguresFillTheTallerPlayArea) {
  SceneHarness game;
  game.GetEngine().FindService<airlift::Screen>()->size = glm::ivec2(540, 1170);
  ASSERT_TRUE(game.Load(GetParam()));
  game.Step(10);
  GameController* controller = game.Find<GameController>();
  const CameraFit* fit = game.Find<CameraFit>();
  const airlift::Camera* camera = airlift::Camera::Main(game.ActiveScene());
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(fit, nullptr);
  controller->OnPlayButton();
  ASSERT_TRUE(game.StepUntil([&] { return fit->IsFramedForPlay(); }, 120));
  const glm::vec2 screen = camera->PixelSize();
  ASSERT_EQ(screen, glm::vec2(540, 1170));
  const float top = std::min(RectOf(game, "GameplayPanel/Restart").min.y, RectOf(game, "LevelBadge").min.y);
  const Look look = LookAt(*camera, level_test::Figures(game.ActiveScene()), screen, top);
  EXPECT_TRUE(look.fault.empty()) << look.fault;
  const UiRect area = RectOf(game, "PlayArea");
  const float fill = std::max(look.all.Width() / area.Width(), look.all.Height() / area.Height());
  EXPECT_GE(fill, kLeastFill) << "the figures at " << Describe(look.all) << " in the play area at " << Describe(area);
}

INSTANTIATE_TEST_SUITE_P(BuildList, TallPhonePlayFraming, ::testing::Values(1, 9, 20, 30, 39),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });

// A level may set its own play camera: the camera eases to that pose, turning on the way, and
// the fit is not used.
TEST(PlayFraming, ALevelsOwnPlayCameraIsWhereTheCameraGoes) {
  SceneHarness game;
  ASSERT_TRUE(game.Load(airlift::testing::BuildIndexOf("level_09")));
  game.Step(10);
  GameController* controller = game.Find<GameController>();
  CameraFit* fit = game.Find<CameraFit>();
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(fit, nullptr);
  const airlift::Transform& pose = fit->GetTransform();
  const glm::quat startRotation = pose.Rotation();
  SceneObject& own = game.ActiveScene().CreateObject("Own Play Camera");
  own.GetTransform().SetPosition(glm::vec3(1.0f, 9.0f, 18.0f));
  own.GetTransform().SetRotation(glm::quat(glm::radians(glm::vec3(-15.0f, 5.0f, 0.0f))));
  fit->playCamera = airlift::Ref<airlift::Transform>(&own.GetTransform());
  controller->OnPlayButton();
  float turned = 0.0f;
  ASSERT_TRUE(game.StepUntil(
      [&] {
        const float angle = glm::angle(glm::inverse(startRotation) * pose.Rotation());
        EXPECT_GE(angle, turned - 1e-4f) << "turns back";
        turned = angle;
        return fit->IsFramedForPlay();
      },
      120));
  EXPECT_LT(glm::length(pose.Position() - own.GetTransform().Position()), 1e-4f);
  EXPECT_LT(glm::angle(glm::inverse(own.GetTransform().Rotation()) * pose.Rotation()), 1e-3f);
}

// A window resized during play (a phone turned) frames the level again for its new shape at
// once, and the old shape brings the old framing back.
TEST(PlayFraming, AResizedScreenIsFramedAgain) {
  SceneHarness game;
  ASSERT_TRUE(game.Load(airlift::testing::BuildIndexOf("level_03")));
  game.Step(10);
  GameController* controller = game.Find<GameController>();
  const CameraFit* fit = game.Find<CameraFit>();
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(fit, nullptr);
  controller->OnPlayButton();
  ASSERT_TRUE(game.StepUntil([&] { return fit->IsFramedForPlay(); }, 120));
  const airlift::Camera* camera = airlift::Camera::Main(game.ActiveScene());
  const glm::vec3 portrait = camera->GetTransform().Position();
  const std::vector<SceneObject*> figures = level_test::Figures(game.ActiveScene());
  glm::ivec2& size = game.GetEngine().FindService<airlift::Screen>()->size;
  for (const glm::ivec2& shape : {glm::ivec2(960, 540), glm::ivec2(540, 960)}) {
    size = shape;
    game.Step(2);
    const glm::vec2 screen = camera->PixelSize();
    const float top = std::min(RectOf(game, "GameplayPanel/Restart").min.y, RectOf(game, "LevelBadge").min.y);
    const Look look = LookAt(*camera, figures, screen, top);
    EXPECT_TRUE(look.fault.empty()) << look.fault << " on " << shape.x << "x" << shape.y;
    const UiRect area = RectOf(game, "PlayArea");
    EXPECT_GE(std::max(look.all.Width() / area.Width(), look.all.Height() / area.Height()), kLeastFill)
        << "the figures at " << Describe(look.all) << " in the play area at " << Describe(area);
  }
  EXPECT_LT(glm::length(camera->GetTransform().Position() - portrait), 0.1f) << "the helicopter's hover only";
}

}  // namespace
