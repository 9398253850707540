/*
 * Runs tweens through whole engine frames and checks the values they write, when they end and what
 * their handles still reach. Each test starts tweens on the fixture's scene, lets time pass with
 * Frames and then reads the target or a captured variable. The expected numbers rest on the fixed
 * frame length, so 30 frames are half a second. The later tests cover callbacks that start, kill
 * or throw while tweens are being stepped, and targets that are destroyed under a running tween.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/tintable.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_manager.h"
#include "engine/tween/tween_system.h"
#include "engine/tween/tweens.h"

namespace airlift {
namespace {

// Stands in for images and canvas groups.
class Swatch : public Component, public Tintable, public Fadable {
 public:
  Color color{1, 1, 1, 1};
  // Kept apart from color.a, so a fade and a tint on the same swatch can be told apart:
  // DrivesEachProperty ends with this at 1 while the tint takes color.a towards 0.
  float alpha = 1.0f;
  Color GetColor() const override { return color; }
  void SetColor(const Color& c) override { color = c; }
  float GetAlpha() const override { return alpha; }
  void SetAlpha(float a) override { alpha = a; }
};

// Registers the tween system with the engine before a test starts, so each engine.Frame() also
// advances the scene's tweens.
class TweenTest : public ::testing::Test {
 protected:
  TweenTest() : scene(engine.Scenes().CreateScene("t")) { engine.AddSystem(tweens); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame();
  }

  // The order of these members matters. The system is built before the engine and destroyed after
  // it, and the scene reference comes last because its initialiser calls into the engine.
  TweenSystem tweens;
  Engine engine;
  Scene& scene;
};

// Headless frames are 1/60 s; after k frames a one-second tween is at t = k / 60. Expected
// values are Penner's formulas (see ease_test.cpp) evaluated independently here.
struct EasedSample {
  Ease ease;
  int frames;
  double expected;  // of a tween from 0 to 10
};

// TweenTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class EasedTween : public TweenTest, public ::testing::WithParamInterface<EasedSample> {};

TEST_P(EasedTween, FollowsEaseFormula) {
  const EasedSample& c = GetParam();
  // Starts outside the tween's range of 0 to 10, so a setter that never ran cannot pass for a
  // value.
  float value = -1.0f;
  Tweens::Value(scene, 0.0f, 10.0f, 1.0f, [&](float v) { value = v; }).SetEase(c.ease);
  Frames(c.frames);
  EXPECT_NEAR(value, c.expected, 1e-4);
}

// Divides by a double, as integer division would give 0 for every count below 60.
double T(int frames) { return frames / 60.0; }

// Most curves are sampled on both sides of the middle. For InOutCubic, 12 frames give t = 0.2 and
// 40 * 0.008 = 0.32, and 48 frames give t = 0.8 and 10 * (1 - 0.064 / 2) = 9.68. The linear sample
// at 90 frames lies half a second past the end and must still read 10.
INSTANTIATE_TEST_SUITE_P(Samples, EasedTween,
                         ::testing::Values(EasedSample{Ease::Linear, 15, 10 * T(15)},
                                           EasedSample{Ease::Linear, 45, 10 * T(45)},
                                           EasedSample{Ease::InCubic, 20, 10 * std::pow(T(20), 3)},
                                           EasedSample{Ease::InCubic, 50, 10 * std::pow(T(50), 3)},
                                           EasedSample{Ease::InOutCubic, 12, 10 * 4 * std::pow(T(12), 3)},
                                           EasedSample{Ease::InOutCubic, 48, 10 * (1 - std::pow(2 - 2 * T(48), 3) / 2)},
                                           EasedSample{Ease::OutQuad, 10, 10 * (1 - std::pow(1 - T(10), 2))},
                                           EasedSample{Ease::OutQuad, 40, 10 * (1 - std::pow(1 - T(40), 2))},
                                           EasedSample{Ease::OutQuad, 60, 10.0}, EasedSample{Ease::Linear, 90, 10.0}));

// At t = 0.5 out-quad gives 1 - 0.25 = 0.75, while linear and the in-out curves give 0.5, so the
// value identifies the default.
TEST_F(TweenTest, DefaultEaseIsOutQuad) {
  float value = 0.0f;
  Tweens::Value(scene, 0.0f, 1.0f, 1.0f, [&](float v) { value = v; });
  Frames(30);
  EXPECT_NEAR(value, 0.75f, 1e-5f);
}

// Every property at the middle of a linear tween, from a known start to a known end.
TEST_F(TweenTest, DrivesEachProperty) {
  SceneObject& parent = scene.CreateObject("parent");
  parent.GetTransform().SetLocalPosition({10, 0, 0});
  SceneObject& object = scene.CreateObject("o", &parent);
  Transform& t = object.GetTransform();
  SceneObject& other = scene.CreateObject("other");
  Swatch& swatch = other.AddComponent<Swatch>();
  swatch.color = {0, 0, 0, 1};
  swatch.alpha = 0.0f;

  Tweens::Move(t, {12, 4, 0}, 1.0f).SetEase(Ease::Linear);  // world: from (10, 0, 0)
  Tweens::Scale(t, 3.0f, 1.0f).SetEase(Ease::Linear);
  Tweens::Tint(swatch, Color{1, 0.5f, 0, 0}, 1.0f).SetEase(Ease::Linear);
  Tweens::Fade(swatch, 1.0f, 1.0f).SetEase(Ease::Linear);
  Frames(30);
  // Halfway between world x 10 and 12. The scale is likewise midway from 1 to 3, and the tint has
  // taken green from 0 to 0.25 and alpha from 1 to 0.5.
  EXPECT_NEAR(t.Position().x, 11.0f, 1e-4f);
  EXPECT_NEAR(t.Position().y, 2.0f, 1e-4f);
  EXPECT_NEAR(t.LocalScale().x, 2.0f, 1e-4f);
  EXPECT_NEAR(swatch.color.r, 0.5f, 1e-4f);
  EXPECT_NEAR(swatch.color.g, 0.25f, 1e-4f);
  EXPECT_NEAR(swatch.color.a, 0.5f, 1e-4f);
  EXPECT_NEAR(swatch.alpha, 0.5f, 1e-4f);
  Frames(30);
  EXPECT_NEAR(t.Position().x, 12.0f, 1e-5f);
  // The goal was given in world space, so with the parent at x = 10 the local position ends at 12
  // - 10 = 2.
  EXPECT_NEAR(t.LocalPosition().x, 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(swatch.color.r, 1.0f);
  EXPECT_FLOAT_EQ(swatch.alpha, 1.0f);
  EXPECT_EQ(Tweens::Of(scene).ActiveCount(), 0);
}

TEST_F(TweenTest, MoveLocalIgnoresParent) {
  SceneObject& parent = scene.CreateObject("parent");
  parent.GetTransform().SetLocalPosition({5, 5, 5});
  Transform& t = scene.CreateObject("o", &parent).GetTransform();
  Tweens::MoveLocal(t, {0, 2, 0}, 0.5f);
  Frames(30);
  EXPECT_NEAR(glm::distance(t.LocalPosition(), glm::vec3(0, 2, 0)), 0.0f, 1e-5f);
  // The local goal (0, 2, 0) is added to the parent's (5, 5, 5), as the parent is neither rotated
  // nor scaled.
  EXPECT_NEAR(glm::distance(t.Position(), glm::vec3(5, 7, 5)), 0.0f, 1e-5f);
}

// From yaw 170 to yaw -170 the short way passes 180, not 0.
TEST_F(TweenTest, RotationTakesShortestWay) {
  Transform& t = scene.CreateObject("o").GetTransform();
  t.SetEulerAngles({0, 170, 0});
  Tweens::RotateEuler(t, {0, -170, 0}, 1.0f).SetEase(Ease::Linear);
  Frames(30);
  const glm::vec3 forward = t.Forward();
  // Yaw 180 faces +z.
  EXPECT_NEAR(forward.z, 1.0f, 1e-4f);
  Frames(30);
  // A quaternion and its negation are the same rotation, so the dot product may be 1 or -1 and its
  // absolute value is compared.
  EXPECT_NEAR(std::abs(glm::dot(t.Rotation(), QuatFromEuler({0, -170, 0}))), 1.0f, 1e-5f);
}

TEST_F(TweenTest, KillLeavesValueWhereItWas) {
  Transform& t = scene.CreateObject("o").GetTransform();
  bool completed = false;
  Tween tween = Tweens::Move(t, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { completed = true; });
  Frames(30);
  const glm::vec3 atKill = t.Position();
  tween.Kill();
  EXPECT_FALSE(tween.IsActive());
  // Runs 30 frames past the point where the tween would have ended by itself, so a late write or
  // completion would show.
  Frames(60);
  EXPECT_EQ(t.Position(), atKill);
  EXPECT_NEAR(atKill.x, 5.0f, 1e-4f);
  EXPECT_FALSE(completed);
}

TEST_F(TweenTest, KillWithCompletionJumpsToEnd) {
  Transform& t = scene.CreateObject("o").GetTransform();
  int completed = 0;
  Tween tween = Tweens::Move(t, {10, 0, 0}, 1.0f).OnComplete([&] { ++completed; });
  Frames(10);
  tween.Kill(true);
  EXPECT_EQ(t.Position(), glm::vec3(10, 0, 0));
  EXPECT_EQ(completed, 1);
  // The handle's tween has already ended, so a second completing kill must not run the callback
  // again; nor may the frames that follow.
  tween.Kill(true);
  Frames(60);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, KillByTargetStopsOnlyItsTweens) {
  Transform& a = scene.CreateObject("a").GetTransform();
  Transform& b = scene.CreateObject("b").GetTransform();
  Tweens::Move(a, {1, 0, 0}, 1.0f);
  Tweens::Scale(a, 2.0f, 1.0f);
  Tween other = Tweens::Move(b, {1, 0, 0}, 1.0f);
  // Returns how many tweens it ended, here the move and the scale on a. No frame has run yet, so a
  // must still be exactly at the origin afterwards.
  EXPECT_EQ(Tweens::Kill(a), 2);
  Frames(60);
  EXPECT_EQ(a.Position(), glm::vec3(0));
  EXPECT_EQ(b.Position(), glm::vec3(1, 0, 0));
}

TEST_F(TweenTest, RealtimeTweensRunAtTimeScaleZero) {
  engine.GetTime().SetTimeScale(0.0f);
  float scaled = 0.0f;
  float realtime = 0.0f;
  Tweens::Value(scene, 0.0f, 1.0f, 0.5f, [&](float v) { scaled = v; });
  bool done = false;
  Tweens::Value(scene, 0.0f, 1.0f, 0.5f, [&](float v) { realtime = v; }).SetRealtime().OnComplete([&] { done = true; });
  // 30 frames are the full 0.5 s in real time but no time at all at scale zero, so only the
  // realtime tween gets to its end.
  Frames(30);
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_FLOAT_EQ(realtime, 1.0f);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, HalfTimeScaleHalvesProgress) {
  engine.GetTime().SetTimeScale(0.5f);
  float value = 0.0f;
  Tweens::Value(scene, 0.0f, 1.0f, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear);
  // 60 frames are one real second but only 0.5 s of scaled time, which is half of the linear
  // tween.
  Frames(60);
  EXPECT_NEAR(value, 0.5f, 1e-4f);
}

// The start value is read when the delay ends, so a move during the delay is the new start.
TEST_F(TweenTest, DelayThenCompletionOnce) {
  Transform& t = scene.CreateObject("o").GetTransform();
  int completed = 0;
  Tweens::Move(t, {10, 0, 0}, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete([&] { ++completed; });
  // The delay fills frames 1 to 30 and the move frames 31 to 60. The object is put at x = 2
  // halfway through the delay, so after 45 frames it is midway from 2 to 10, at 6; a start value
  // read at creation would give 5.
  Frames(15);
  t.SetPosition({2, 0, 0});
  Frames(15);
  EXPECT_NEAR(t.Position().x, 2.0f, 1e-3f);
  Frames(15);
  EXPECT_NEAR(t.Position().x, 6.0f, 1e-3f);
  EXPECT_EQ(completed, 0);
  Frames(15);
  EXPECT_EQ(t.Position(), glm::vec3(10, 0, 0));
  EXPECT_EQ(completed, 1);
  Frames(30);
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, CompletionCanStartTheNextTween) {
  Transform& t = scene.CreateObject("o").GetTransform();
  // The first move takes 30 of the 60 frames, which leaves the second exactly the 30 it needs. If
  // it lost one frame it would stand at t = 29/30, short by (1/30)^2 or about 0.001, far above the
  // tolerance.
  Tweens::Move(t, {1, 0, 0}, 0.5f).OnComplete([&] { Tweens::Move(t, {1, 1, 0}, 0.5f); });
  Frames(60);
  EXPECT_NEAR(glm::distance(t.Position(), glm::vec3(1, 1, 0)), 0.0f, 1e-5f);
}

// A setter that starts tweens grows the record store under the running step.
TEST_F(TweenTest, SetterMayStartAndKillTweens) {
  int started = 0;
  bool completed = false;
  // Declared before it is assigned, so the setter can capture it by reference and kill the very
  // tween that is calling it.
  Tween self;
  self = Tweens::Value(scene, 0, 1, 0.1f, [&](float) {
           for (int i = 0; i < 64; ++i, ++started) Tweens::Value(scene, 0, 1, 1.0f, [](float) {});
           self.Kill();
         }).OnComplete([&] { completed = true; });
  Frames(10);
  // Exactly one batch of 64 means the setter ran once: its own kill stopped any further call, and
  // a plain kill does not complete.
  EXPECT_EQ(started, 64);
  EXPECT_FALSE(completed);
  // The new tweens last a second and only 10 frames have passed, so all of them still run; the
  // killed one is not counted.
  EXPECT_EQ(Tweens::Of(scene).ActiveCount(), 64);
}

TEST_F(TweenTest, LaterTweenOnSameValueWins) {
  Transform& t = scene.CreateObject("o").GetTransform();
  Tweens::Move(t, {-5, 0, 0}, 1.0f);
  // Covers the same frames and the same property as the move above, with the opposite goal, so a
  // blend or the wrong order of writes would miss x = 5.
  Tweens::Move(t, {5, 0, 0}, 1.0f);
  Frames(60);
  EXPECT_EQ(t.Position(), glm::vec3(5, 0, 0));
}

TEST_F(TweenTest, DestroyedTargetEndsQuietly) {
  LogCapture log;
  SceneObject& object = scene.CreateObject("o");
  Swatch& swatch = object.AddComponent<Swatch>();
  bool completed = false;
  Tween move = Tweens::Move(object.GetTransform(), {1, 0, 0}, 1.0f).OnComplete([&] { completed = true; });
  Tween fade = Tweens::Fade(swatch, 0.0f, 1.0f).OnComplete([&] { completed = true; });
  // The setter writes to the swatch through a captured reference that the manager cannot see. The
  // link ends the tween with the swatch; without it the setter would write to a destroyed
  // component.
  Tween linked = Tweens::Value(scene, 0, 1, 1.0f, [&](float v) { swatch.alpha = v; }).SetLink(swatch);
  Frames(10);
  scene.Destroy(object);
  // One frame after the destruction is enough for all three handles to be inactive.
  Frames(1);
  EXPECT_FALSE(move.IsActive());
  EXPECT_FALSE(fade.IsActive());
  EXPECT_FALSE(linked.IsActive());
  Frames(60);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(TweenTest, WrongTargetGivesEmptyHandle) {
  LogCapture log;
  Transform& t = scene.CreateObject("o").GetTransform();
  // A Transform is accepted by the compiler but has no colour, so the mismatch shows at run time
  // as a log line and an empty handle. Chaining SetEase on that handle, and killing it with
  // completion below, must do nothing.
  Tween tween = Tweens::Tint(t, Color{}, 1.0f).SetEase(Ease::Linear);
  EXPECT_FALSE(tween.IsActive());
  tween.Kill(true);
  EXPECT_TRUE(log.Contains("colour tween"));
}

TEST_F(TweenTest, ExceptionInCompletionIsLogged) {
  LogCapture log;
  bool second = false;
  Tweens::Value(scene, 0, 1, 0.1f, [](float) {}).OnComplete([] { throw std::runtime_error("boom"); });
  // Has the same length as the throwing tween, so both complete in the same frame and the
  // exception must not cost this one its callback.
  Tweens::Value(scene, 0, 1, 0.1f, [](float) {}).OnComplete([&] { second = true; });
  Frames(10);
  EXPECT_TRUE(log.Contains("boom"));
  EXPECT_TRUE(second);
}

// Slots are reused: a handle of an ended tween must not reach the tween now in its slot.
TEST_F(TweenTest, StaleHandleDoesNotReachReusedSlot) {
  float a = 0.0f;
  Tween first = Tweens::Value(scene, 0, 1, 0.1f, [&](float v) { a = v; });
  Frames(10);
  float b = 0.0f;
  Tween second = Tweens::Value(scene, 0, 1, 1.0f, [&](float v) { b = v; });
  // The first tween ended after about 6 of the 10 frames, so this kill must have no effect. If it
  // reached the second tween, b would stay short of 1.
  first.Kill();
  EXPECT_TRUE(second.IsActive());
  Frames(60);
  EXPECT_EQ(b, 1.0f);
}

}  // namespace
}  // namespace airlift
