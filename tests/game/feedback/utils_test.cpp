#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "game/feedback/utils.h"

namespace {

using airlift::Engine;
using airlift::Routine;

class Host : public airlift::Behaviour {};

// Headless frames are 1/60 s. Every routine starts between frame 1 and frame 2; `actFrame` is
// the frame on which the action runs (1 = at once, when started; -1 = never within 60 frames).
struct WaitCase {
  const char* name;
  std::function<Routine(std::function<void()> action)> make;
  float timeScale;
  int64_t actFrame;
};

class Waits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(Waits, ActOnceOnTheExpectedFrame) {
  Engine engine;
  engine.GetTime().SetTimeScale(GetParam().timeScale);
  Host& host = engine.Scenes().CreateScene("s").CreateObject("host").AddComponent<Host>();
  engine.Frame();
  int calls = 0;
  int64_t actedOn = -1;
  host.StartRoutine(GetParam().make([&] {
    ++calls;
    actedOn = engine.GetTime().FrameCount();
  }));
  for (int i = 0; i < 60; ++i) engine.Frame();
  EXPECT_EQ(actedOn, GetParam().actFrame);
  EXPECT_EQ(calls, GetParam().actFrame < 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Waits,
    ::testing::Values(
        WaitCase{"ZeroSecondsIsTheNextFrame", [](auto a) { return Utils::WaitForSeconds(0, a); }, 1.0f, 2},
        // scaled time 1/60 at the start; 0.1 s later is 7/60, reached on frame 7
        WaitCase{"TenthOfASecond", [](auto a) { return Utils::WaitForSeconds(0.1f, a); }, 1.0f, 7},
        // at half speed scaled time moves 1/120 a frame: 1/120 + 0.1 = 13/120 on frame 13
        WaitCase{"ScaledTimeAtHalfSpeed", [](auto a) { return Utils::WaitForSeconds(0.1f, a); }, 0.5f, 13},
        WaitCase{"FrozenTimeNeverArrives", [](auto a) { return Utils::WaitForSeconds(0.1f, a); }, 0.0f, -1},
        WaitCase{"RealtimeIgnoresTheScale", [](auto a) { return Utils::WaitForSecondsRealtime(0.1f, a); }, 0.0f, 7},
        WaitCase{"RealtimeZeroIsTheNextFrame", [](auto a) { return Utils::WaitForSecondsRealtime(0, a); }, 1.0f, 2},
        WaitCase{"WaitWhileEqualActsAtOnce", [](auto a) { return Utils::WaitWhile(false, false, a); }, 1.0f, 1},
        WaitCase{"WaitWhileDifferentWaitsForever", [](auto a) { return Utils::WaitWhile(true, false, a); }, 1.0f, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// An owner that stops before the wait is over never calls the action.
struct StopCase {
  const char* name;
  std::function<void(Host& host, airlift::RoutineHandle handle)> stop;
};

class StoppedOwner : public ::testing::TestWithParam<StopCase> {};

TEST_P(StoppedOwner, NeverCallsTheAction) {
  Engine engine;
  Host& host = engine.Scenes().CreateScene("s").CreateObject("host").AddComponent<Host>();
  engine.Frame();
  bool acted = false;
  const airlift::RoutineHandle handle = host.StartRoutine(Utils::WaitForSeconds(0.1f, [&] { acted = true; }));
  engine.Frame();
  GetParam().stop(host, handle);
  for (int i = 0; i < 30; ++i) engine.Frame();
  EXPECT_FALSE(acted);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StoppedOwner,
    ::testing::Values(StopCase{"OwnerDestroyed", [](Host& h, auto) { airlift::Destroy(&h); }},
                      StopCase{"ObjectDestroyed", [](Host& h, auto) { airlift::Destroy(&h.Owner()); }},
                      StopCase{"ObjectDeactivated", [](Host& h, auto) { h.Owner().SetActive(false); }},
                      StopCase{"DeactivatedAndBackBeforeTheTime",
                               [](Host& h, auto) {
                                 h.Owner().SetActive(false);
                                 h.Owner().SetActive(true);
                               }},
                      StopCase{"RoutineStopped", [](Host& h, airlift::RoutineHandle r) { h.StopRoutine(r); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RandomString, HasTheLengthAskedFor) {
  EXPECT_EQ(Utils::RandomString(0), "");
  for (int length : {1, 5, 64}) EXPECT_EQ(Utils::RandomString(length).size(), static_cast<size_t>(length));
  EXPECT_THROW(Utils::RandomString(-1), std::invalid_argument);
}

TEST(RandomString, DrawsUniformlyFromUpperCaseLettersAndDigits) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr int kDraws = 36 * 400;
  std::map<char, int> counts;
  for (int i = 0; i < kDraws / 5; ++i) {
    for (char c : Utils::RandomString(5)) ++counts[c];
  }
  EXPECT_EQ(counts.size(), alphabet.size());
  // Each count is binomial with mean 400 and standard deviation about 19.7 (sqrt(n p (1 - p)));
  // 400 +- 150 is more than seven deviations, so a fair generator never fails this.
  for (char c : alphabet) {
    EXPECT_GT(counts[c], 250) << c;
    EXPECT_LT(counts[c], 550) << c;
  }
  EXPECT_NE(Utils::RandomString(24), Utils::RandomString(24)) << "successive calls share one generator";
}

struct VectorCase {
  glm::vec3 a;
  glm::vec3 b;
  float threshold;
  bool expected;
};

class CompareVectors : public ::testing::TestWithParam<VectorCase> {};

TEST_P(CompareVectors, Rows) {
  const VectorCase& c = GetParam();
  EXPECT_EQ(Utils::CompareVectors(c.a, c.b, c.threshold), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompareVectors,
    ::testing::Values(
        VectorCase{{1, 2, 3}, {1.05f, 2.1f, 3.1f}, 0.1f, true},
        VectorCase{{-1, 2, 3}, {-1.05f, 2, 3}, 0.1f, false},  // the tolerance keeps vector1's sign
        VectorCase{{-1, 2, 3}, {-1, 2, 3}, 0.1f, true},       // but equal vectors always pass
        VectorCase{{0, 0, 0}, {1e-6f, 0, 0}, 0.0f, true},      // squared distance 1e-12 < 1e-10
        VectorCase{{0, 0, 0}, {1e-4f, 0, 0}, 0.5f, false},     // 1e-8: not equal, and 0 tolerance
        VectorCase{{1, 2, 3}, {1.2f, 2, 3}, 0.1f, false},      // 0.2 > 1 * 0.1
        VectorCase{{1, 2, 3}, {0.95f, 2, 3}, 0.1f, true},      // the difference is absolute
        VectorCase{{10, 10, 10}, {10, 10, 12.5f}, 0.2f, false}));

}  // namespace
