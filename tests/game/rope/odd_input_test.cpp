// Odd input a player can make on a whole level (Play button, two bots, win panel), through the
// pointer and keys only: each is handled, nothing is thrown, paid or loaded twice, and the
// level plays on as it would have.
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/finite_guard.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/platform/preferences.h"
#include "engine/platform/publisher_kit.h"
#include "engine/rope/rope_actor.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/flow/game_controller.h"
#include "game/flow/view.h"
#include "game/rope/input_system.h"
#include "game/rope/rope_handler.h"
#include "tests/support/full_level.h"
#include "tests/support/scene_harness.h"
#include "tests/support/temp_folder.h"

namespace {

using airlift::IsFinite;

using airlift::testing::SceneHarness;

// The two throws that fasten the left and then the right bot (drag ends, from the press below).
constexpr glm::vec2 kPress(270, 480);
constexpr glm::vec2 kToLeftBot(130, 380);
constexpr glm::vec2 kToRightBot(450, 460);


class FullLevel {
 public:
  FullLevel() : _assets(airlift::testing::MakeFullLevelAssets(_folder.Path())), harness({.assetsRoot = _assets}) {
    if (!harness.Load(1)) throw std::runtime_error("the level did not load");
    // Half a second for the start panel to come up, as a player sees it before tapping Play.
    harness.Step(30);
  }

  GameController& Controller() { return *harness.Find<GameController>(); }
  View& Screens() { return *harness.Find<View>(); }
  InputSystem& Input() { return *harness.Find<InputSystem>(); }
  airlift::Preferences& Prefs() { return harness.GetRuntime().Prefs(); }
  airlift::SceneObject& Handle() {
    airlift::SceneObject* handle = harness.Find<RopeHandler>()->ReturnHandle();
    if (!handle) throw std::runtime_error("the level has no handle");
    return *handle;
  }
  std::vector<airlift::PublisherEvent> Events() {
    return harness.GetEngine().FindService<airlift::PublisherKit>()->Events();
  }
  size_t Count(airlift::PublisherEventKind kind) {
    const auto events = Events();
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.kind == kind; }));
  }

  glm::vec2 Centre(const airlift::Ref<airlift::Button>& button) {
    return button->Owner().GetComponent<airlift::RectTransform>()->ScreenRect().Center();
  }
  void TapPlay() { harness.Tap(Centre(Screens().playButton)); }
  // Until a throw is allowed, and a quarter second more: a bot just fastened hands its new
  // rope over a few frames after it allows throwing.
  bool WaitToShoot() {
    if (!harness.StepUntil([&] { return Controller().ReturnIfCanShoot() && Input().CanShoot(); }, 400)) return false;
    harness.Step(15);
    return true;
  }
  // Steps until the throw has fastened a bot; false when none was within three seconds.
  bool WaitForRope(int ropes) {
    return harness.StepUntil([&] { return Controller().ReturnNumberOfRopes() > ropes; }, 180);
  }
  void Throw(glm::vec2 to) {
    harness.Press(kPress);
    harness.Drag(to, 5);
    harness.Release();
  }
  // Play, then both bots fastened: the win, decided as the second rope fastens.
  void Win() {
    TapPlay();
    ASSERT_TRUE(WaitToShoot());
    const int ropes = Controller().ReturnNumberOfRopes();
    Throw(kToLeftBot);
    ASSERT_TRUE(WaitForRope(ropes));
    ASSERT_TRUE(WaitToShoot());
    Throw(kToRightBot);
    ASSERT_TRUE(WaitForRope(ropes + 1));
  }
  // Positions of the handle over `frames` frames.
  std::vector<glm::vec3> Flight(int frames) {
    std::vector<glm::vec3> path;
    for (int f = 0; f < frames; ++f) {
      harness.Step();
      path.push_back(Handle().GetTransform().Position());
    }
    return path;
  }
  // Every warning and error of the run: none is expected, whatever the input.
  std::vector<std::string> Errors() {
    std::vector<std::string> lines;
    for (const auto& line : harness.Log().Lines()) {
      if (line.level == airlift::LogLevel::Info) continue;
      lines.push_back(line.text);
    }
    return lines;
  }

 private:
  airlift::testing::TempFolder _folder;
  std::filesystem::path _assets;

 public:
  SceneHarness harness;
};

using LevelStep = std::function<void(FullLevel&)>;

// The handle's path after a throw dragged to `to` (which may lie outside the window), with
// `during` run before the release (in frames of its own) and `after` on the frame after it.
std::vector<glm::vec3> ThrowPath(glm::vec2 to, const LevelStep& during = {}, const LevelStep& after = {}) {
  FullLevel level;
  level.TapPlay();
  EXPECT_TRUE(level.WaitToShoot());
  level.harness.Press(kPress);
  level.harness.Drag(to, 5);
  if (during) {
    during(level);
  } else {
    level.harness.Step(2);
  }
  level.harness.Release();
  std::vector<glm::vec3> path;
  if (after) {
    after(level);
  } else {
    level.harness.Step();
  }
  path.push_back(level.Handle().GetTransform().Position());
  for (const glm::vec3& p : level.Flight(40)) path.push_back(p);
  return path;
}

float Largest(const std::vector<glm::vec3>& path, const glm::vec3& from) {
  float largest = 0.0f;
  for (const glm::vec3& p : path) largest = std::max(largest, glm::distance(p, from));
  return largest;
}

}  // namespace

// A drag may end far outside the window (the mouse is captured; a finger slides off the
// edge): the throw is the longest one in that direction, not a larger one, and the release
// out there throws as one inside does.
TEST(OddInput, ADragThatLeavesTheWindowThrowsAsTheLongestDragThatWay) {
  const glm::vec2 direction = glm::normalize(kToLeftBot - kPress);
  const std::vector<glm::vec3> inside = ThrowPath(kPress + direction * 400.0f);
  const std::vector<glm::vec3> outside = ThrowPath(kPress + direction * 5000.0f);
  ASSERT_EQ(inside.size(), outside.size());
  EXPECT_GT(Largest(inside, inside.front()), 1.0f) << "the handle flies";
  for (size_t f = 0; f < inside.size(); ++f) {
    ASSERT_TRUE(IsFinite(outside[f]));
    EXPECT_LT(glm::distance(inside[f], outside[f]), 1e-4f) << "frame " << f;
  }
}

// A second finger down and up during the drag is not the primary pointer: the throw is the
// first finger's, frame for frame.
TEST(OddInput, ASecondFingerDuringADragChangesNothing) {
  const std::vector<glm::vec3> alone = ThrowPath(kToLeftBot);
  // Down elsewhere while the first finger holds still, up after the first has let go.
  const std::vector<glm::vec3> twoFingers = ThrowPath(
      kToLeftBot,
      [](FullLevel& level) {
        level.harness.PressSecondPointer({500, 900});
        // The aim follows the first finger, not the second.
        EXPECT_EQ(level.harness.GetEngine().FindService<airlift::Input>()->MousePosition(), kToLeftBot);
        level.harness.Step();
      },
      [](FullLevel& level) { level.harness.ReleaseSecondPointer({10, 10}); });
  // Down on the Play button's place and up while the handle flies.
  const std::vector<glm::vec3> secondAfter = ThrowPath(
      kToLeftBot,
      [](FullLevel& level) {
        level.harness.Step();
        level.harness.PressSecondPointer({270, 220});
      },
      [](FullLevel& level) { level.harness.ReleaseSecondPointer({270, 220}); });
  ASSERT_EQ(alone.size(), twoFingers.size());
  EXPECT_GT(Largest(alone, alone.front()), 1.0f) << "the handle flies";
  for (size_t f = 0; f < alone.size(); ++f) {
    EXPECT_LT(glm::distance(alone[f], twoFingers[f]), 1e-4f) << "frame " << f;
    EXPECT_LT(glm::distance(alone[f], secondAfter[f]), 1e-4f) << "frame " << f;
  }
}

// A press made during play and held until the win panel is up throws nothing when it is let go
// and clicks nothing, even over Continue; a fresh tap on Continue then works.
TEST(OddInput, APressHeldThroughTheEndOfTheLevelDoesNothingWhenLetGo) {
  FullLevel level;
  const glm::vec2 continueAt = level.Centre(level.Screens().continueButton);
  level.TapPlay();
  ASSERT_TRUE(level.WaitToShoot());
  const int first = level.Controller().ReturnNumberOfRopes();
  level.Throw(kToLeftBot);
  ASSERT_TRUE(level.WaitForRope(first));
  ASSERT_TRUE(level.WaitToShoot());
  // The winning throw, and a press at once while it flies, held on.
  level.Throw(kToRightBot);
  level.harness.Press(continueAt);
  ASSERT_TRUE(level.WaitForRope(first + 1));
  // The scene a reload would replace: its controller reads empty once that scene is gone (a
  // new scene may be allocated where the old one was, so its address proves nothing).
  const airlift::Ref<GameController> loaded(&level.Controller());
  ASSERT_TRUE(level.harness.StepUntil([&] { return level.Screens().winPanel->ActiveInHierarchy(); }, 600));
  level.harness.StepSeconds(1.0);
  const int money = level.Prefs().GetInt("Money", 0);
  const int ropes = level.Controller().ReturnNumberOfRopes();
  level.harness.Release();
  level.harness.Step(30);
  EXPECT_TRUE(loaded) << "the release clicked Continue";
  EXPECT_EQ(level.Prefs().GetInt("Money", 0), money);
  EXPECT_FALSE(level.Controller().ReturnIfCanShoot()) << "no throw after the end";
  EXPECT_EQ(level.Controller().ReturnNumberOfRopes(), ropes);

  level.harness.Tap(continueAt);
  level.harness.Step();
  EXPECT_FALSE(loaded) << "a tap on Continue loads the next level";
  EXPECT_EQ(level.Errors(), std::vector<std::string>{});
}

// Play tapped again while the start panel fades out, and once more as it goes, starts the level
// once and throws nothing.
TEST(OddInput, PlayPressedTwiceStartsTheLevelOnce) {
  FullLevel level;
  const glm::vec2 play = level.Centre(level.Screens().playButton);
  level.harness.Tap(play);
  level.harness.Tap(play);
  level.harness.StepSeconds(0.1);
  level.harness.Tap(play);
  ASSERT_TRUE(level.WaitToShoot());
  level.harness.StepSeconds(1.0);
  EXPECT_EQ(level.Count(airlift::PublisherEventKind::LevelStarted) + level.Count(airlift::PublisherEventKind::LevelRestart),
            1u);
  EXPECT_TRUE(level.Screens().gameplayPanel->ActiveInHierarchy());
  EXPECT_FALSE(level.Screens().startPanel->ActiveInHierarchy());
  // The taps on Play threw nothing: the level still waits for its first throw.
  EXPECT_TRUE(level.Input().CanShoot());
  EXPECT_EQ(level.Errors(), std::vector<std::string>{});
}

// Continue tapped again and again from the moment the win panel starts to fade in: the taps
// that land before it takes clicks do nothing, and the first that is taken finishes the level
// once and loads the next one once.
TEST(OddInput, ContinuePressedDuringTheFadeLoadsTheNextLevelOnce) {
  FullLevel level;
  level.Win();
  // The scene a reload would replace: its controller reads empty once that scene is gone (a
  // new scene may be allocated where the old one was, so its address proves nothing).
  const airlift::Ref<GameController> loaded(&level.Controller());
  const int finished = level.Prefs().GetInt("TotalFinishedScenes", 1);
  const glm::vec2 continueAt = level.Centre(level.Screens().continueButton);
  ASSERT_TRUE(level.harness.StepUntil([&] { return level.Screens().winPanel->ActiveInHierarchy(); }, 600));
  int taps = 0;
  while (loaded && taps < 60) {
    level.harness.Tap(continueAt);  // two frames: down, up
    ++taps;
  }
  ASSERT_FALSE(loaded) << "Continue never loaded the next level";
  level.harness.Tap(continueAt);
  level.harness.Tap(continueAt);
  level.harness.Step(60);
  EXPECT_EQ(level.Prefs().GetInt("TotalFinishedScenes", 1), finished + 1) << taps << " taps";
  EXPECT_EQ(level.Count(airlift::PublisherEventKind::LevelComplete), 1u);
  EXPECT_TRUE(level.Screens().startPanel->ActiveInHierarchy()) << "the next level waits at its start panel";
  EXPECT_EQ(level.Errors(), std::vector<std::string>{});
}

// R restarts the level even while a throw is fastening a bot: the fresh level starts clean, the
// interrupted throw leaves nothing behind, and the new level plays.
TEST(OddInput, KeyRDuringAFasteningRestartsACleanLevel) {
  FullLevel level;
  const int money = level.Prefs().GetInt("Money", 0);
  level.TapPlay();
  ASSERT_TRUE(level.WaitToShoot());
  const int ropes = level.Controller().ReturnNumberOfRopes();
  level.Throw(kToLeftBot);
  ASSERT_TRUE(level.WaitForRope(ropes)) << "the throw fastens the left bot";
  // The fastening goes on after the rope is counted: the handle is reverted to the bot.
  level.harness.Step(3);
  // The scene a reload would replace: its controller reads empty once that scene is gone (a
  // new scene may be allocated where the old one was, so its address proves nothing).
  const airlift::Ref<GameController> loaded(&level.Controller());
  level.harness.Key(airlift::Key::R);
  level.harness.Step();
  ASSERT_FALSE(loaded) << "R reloads the level";
  EXPECT_TRUE(level.Screens().startPanel->ActiveInHierarchy());
  EXPECT_EQ(level.Controller().ReturnNumberOfRopes(), ropes);
  EXPECT_EQ(level.Prefs().GetInt("Money", 0), money);
  // The fresh level, from its first frame as the first one was, plays: the same throw fastens
  // the left bot.
  level.harness.Step(29);
  for (airlift::RigidBody* body : level.harness.FindAll<airlift::RigidBody>()) {
    EXPECT_TRUE(IsFinite(body->GetTransform().Position())) << body->Owner().name;
  }
  level.TapPlay();
  ASSERT_TRUE(level.WaitToShoot());
  level.Throw(kToLeftBot);
  EXPECT_TRUE(level.WaitForRope(ropes));
  EXPECT_EQ(level.Errors(), std::vector<std::string>{});
}
