/*
 * Checks the coroutine scheduler: when each kind of wait resumes, how a routine follows the life
 * of its behaviour and object, and what happens when stopping one routine runs code that starts,
 * stops or destroys others. Routines are started on an empty behaviour, engine frames are stepped
 * by hand, and flags, counters, frame numbers or the scheduler's running count show the result.
 * The later tests put an object with a destructor inside a routine, so that destroying the
 * routine's frame calls back into the scheduler.
 */
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace airlift {
namespace {

// Has no behaviour of its own; it exists so that routines have an owner to start on, stop with and
// be destroyed with.
class Host : public Behaviour {};

// Frames are 1/60 s headless. Each case: the routine, and the frame on which it must finish
// when started during frame 1's Update-like moment (between frames, after frame 1).
struct WaitCase {
  const char* name;
  // Both references are kept in the coroutine and used when it resumes, so they must outlive the
  // wait.
  std::function<Routine(int64_t& doneFrame, Engine& engine)> make;
  int64_t expectedFrame;
};

// The wait is taken by value, which puts a copy in the coroutine's frame where it survives
// suspension.
Routine After(auto wait, int64_t& doneFrame, Engine& engine) {
  co_await wait;
  doneFrame = engine.GetTime().FrameCount();
}

class RoutineWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RoutineWaits, ResumeOnTheExpectedFrame) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("waits");
  Host& host = scene.CreateObject("host").AddComponent<Host>();
  engine.Frame();  // frame 1
  int64_t doneFrame = -1;
  host.StartRoutine(GetParam().make(doneFrame, engine));
  EXPECT_EQ(doneFrame, -1) << "no wait finishes at once";
  // The limit of 40 frames lets a wait that never resumes fail with -1 instead of hanging the
  // test.
  for (int i = 0; i < 40 && doneFrame < 0; ++i) engine.Frame();
  EXPECT_EQ(doneFrame, GetParam().expectedFrame);
}

// The realtime wait also ends on frame 7: headless frames move that clock by 1/60 s each, so the
// result does not depend on how fast the machine runs.
INSTANTIATE_TEST_SUITE_P(
    Kinds, RoutineWaits,
    ::testing::Values(
        WaitCase{"NextFrame", [](int64_t& d, Engine& e) { return After(NextFrame{}, d, e); }, 2},
        WaitCase{"ZeroSeconds", [](int64_t& d, Engine& e) { return After(WaitSeconds{0}, d, e); }, 2},
        // 0.1 s from t = 1/60: t reaches 7/60 on frame 7
        WaitCase{"TenthOfASecond", [](int64_t& d, Engine& e) { return After(WaitSeconds{0.1}, d, e); }, 7},
        WaitCase{"Realtime", [](int64_t& d, Engine& e) { return After(WaitSecondsRealtime{0.1}, d, e); }, 7},
        WaitCase{"PhysicsStep", [](int64_t& d, Engine& e) { return After(WaitForPhysicsStep{}, d, e); }, 2},
        WaitCase{"EndOfFrame", [](int64_t& d, Engine& e) { return After(WaitEndOfFrame{}, d, e); }, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Never suspends, so it has finished by the time StartRoutine returns; co_return is what makes it
// a coroutine.
Routine Flag(bool& flag) {
  flag = true;
  co_return;
}

TEST(Routine, FirstStepRunsAtOnceAndWaitWhileTestsEveryFrame) {
  Engine engine;
  Host& host = engine.Scenes().CreateScene("s").CreateObject("host").AddComponent<Host>();
  bool ran = false;
  host.StartRoutine(Flag(ran));
  EXPECT_TRUE(ran);

  int countdown = 3;
  int64_t done = -1;
  // The captures live in the lambda object, not in the coroutine's frame. The lambda therefore
  // needs a name and must stay in scope while its routine can still resume; the same goes for the
  // other capturing lambdas below.
  auto waitWhile = [&]() -> Routine {
    co_await WaitWhile{[&] { return --countdown > 0; }};
    done = engine.GetTime().FrameCount();
  };
  host.StartRoutine(waitWhile());  // at start: countdown 2, true -> waits
  engine.Frame();                  // frame 1: countdown 1, still waiting
  EXPECT_EQ(done, -1);
  engine.Frame();  // frame 2: countdown 0 -> resumes
  EXPECT_EQ(done, 2);
}

TEST(Routine, ScaledWaitsFollowTheTimeScaleAndRealtimeWaitsDoNot) {
  Engine engine;
  Host& host = engine.Scenes().CreateScene("s").CreateObject("host").AddComponent<Host>();
  engine.GetTime().SetTimeScale(0.0f);
  bool scaled = false, real = false;
  auto wait = [&](auto w, bool& flag) -> Routine {
    co_await w;
    flag = true;
  };
  host.StartRoutine(wait(WaitSeconds{0.05}, scaled));
  host.StartRoutine(wait(WaitSecondsRealtime{0.05}, real));
  // Ten frames are about 0.17 s of real time, well past the 0.05 s wait, while scaled time stands
  // still.
  for (int i = 0; i < 10; ++i) engine.Frame();
  EXPECT_FALSE(scaled);
  EXPECT_TRUE(real);
}

TEST(Routine, AwaitingARoutineResumesTheCallerWhenItEndsAndPropagatesItsException) {
  LogCapture log;
  Engine engine;
  Host& host = engine.Scenes().CreateScene("s").CreateObject("host").AddComponent<Host>();
  std::vector<std::string> trace;
  auto child = [&](bool fail) -> Routine {
    trace.push_back("child start");
    co_await NextFrame{};
    trace.push_back("child end");
    if (fail) throw std::runtime_error("child failed");
  };
  auto parent = [&](bool fail) -> Routine {
    trace.push_back("parent start");
    // The child starts inside this expression, without waiting for a frame, so "child start" is
    // already in the trace when StartRoutine returns. When the child ends, the parent goes on in
    // the same frame.
    co_await child(fail);
    trace.push_back("parent end");
  };
  host.StartRoutine(parent(false));
  EXPECT_EQ(trace, (std::vector<std::string>{"parent start", "child start"}));
  engine.Frame();
  EXPECT_EQ(trace, (std::vector<std::string>{"parent start", "child start", "child end", "parent end"}));

  trace.clear();
  host.StartRoutine(parent(true));
  engine.Frame();
  // The child's exception comes out of the parent's co_await, so "parent end" is never reached; it
  // then leaves the parent and is logged under the host's name.
  EXPECT_EQ(trace, (std::vector<std::string>{"parent start", "child start", "child end"}));
  EXPECT_TRUE(log.Contains("host: routine failed: child failed"));
  // Neither the routines that finished nor the ones that failed stay in the list.
  EXPECT_EQ(engine.ActiveScene()->Routines().RunningCount(), 0u);
}

TEST(Routine, StopsWhenItsBehaviourIsDestroyedOrItsObjectDeactivatedButNotWhenDisabled) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  int ticks = 0;
  auto ticker = [&]() -> Routine {
    for (;;) {
      co_await NextFrame{};
      ++ticks;
    }
  };

  Host& disabled = scene.CreateObject("disabled").AddComponent<Host>();
  disabled.StartRoutine(ticker());
  disabled.SetEnabled(false);
  engine.Frame();
  EXPECT_EQ(ticks, 1) << "disabling a behaviour leaves its routines running";
  disabled.SetEnabled(true);
  // The three parts share one tick counter, so this routine has to end before the next part
  // counts.
  disabled.StopAllRoutines();

  SceneObject& deactivated = scene.CreateObject("deactivated");
  deactivated.AddComponent<Host>().StartRoutine(ticker());
  deactivated.SetActive(false);
  // Deactivation ended the routine for good; activating the object again does not bring it back.
  deactivated.SetActive(true);
  ticks = 0;
  engine.Frame();
  EXPECT_EQ(ticks, 0);

  Host& destroyed = scene.CreateObject("destroyed").AddComponent<Host>();
  destroyed.StartRoutine(ticker());
  scene.Destroy(destroyed);  // stops at once, before the destruction itself at step 8
  engine.Frame();
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(scene.Routines().RunningCount(), 0u);
}

TEST(Routine, CannotStartOnAnInactiveObjectAndStopRoutineEndsOne) {
  LogCapture log;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& object = scene.CreateObject("sleeper");
  Host& host = object.AddComponent<Host>();
  object.SetActive(false);
  bool ran = false;
  // The refused start returns a handle that tests false, and not even the routine's first step
  // runs.
  EXPECT_FALSE(host.StartRoutine(Flag(ran)));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(log.Contains("sleeper: a routine cannot start while the object is inactive"));

  object.SetActive(true);
  int ticks = 0;
  auto ticker = [&]() -> Routine {
    for (;;) {
      co_await NextFrame{};
      ++ticks;
    }
  };
  RoutineHandle handle = host.StartRoutine(ticker());
  engine.Frame();
  host.StopRoutine(handle);
  engine.Frame();
  // The one tick comes from the frame before StopRoutine; the frame after it adds nothing.
  EXPECT_EQ(ticks, 1);
}

TEST(Routine, ARoutineThatDeactivatesItsOwnObjectFinishesItsStepSafely) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  SceneObject& object = scene.CreateObject("self");
  Host& host = object.AddComponent<Host>();
  int after = 0;
  auto routine = [&]() -> Routine {
    // Waiting first puts the deactivation into a step that the scheduler resumes, not into the
    // StartRoutine call.
    co_await NextFrame{};
    object.SetActive(false);
    ++after;  // the step goes on to its next wait
    co_await NextFrame{};
    ++after;
  };
  host.StartRoutine(routine());
  engine.Frame();
  engine.Frame();
  // The increment after SetActive still ran, but the routine was stopped at its next wait, so the
  // second increment never came.
  EXPECT_EQ(after, 1);
}

// Runs `onEnd` when the routine's frame goes, that is when the routine is stopped: code that
// the scheduler runs while it compacts its list.
struct OnFrameEnd {
  std::function<void()> onEnd;
  ~OnFrameEnd() {
    if (onEnd) onEnd();
  }
};

Routine HoldUntilStopped(std::function<void()> onEnd) {
  // Lives in the coroutine's frame, so its destructor runs when that frame is destroyed. It is
  // built in place, as a temporary guard would fire the callback too early, and it exists only
  // because the first step runs at once.
  OnFrameEnd guard{std::move(onEnd)};
  for (;;) co_await NextFrame{};
}

Routine Forever() {
  for (;;) co_await NextFrame{};
}

// What a stopped routine's frame does as it goes, and how many routines run afterwards.
struct CompactionCase {
  const char* name;
  std::function<void(Scene& scene, Host& self, Host& other)> onEnd;
  // Each of the eight ending frames runs the action once, so starting an endless routine per frame
  // gives 8, while starts that end or are stopped again give 0.
  size_t runningAfter;
  bool selfDestroyed;
};

std::ostream& operator<<(std::ostream& out, const CompactionCase& c) { return out << c.name; }

class RoutineCompaction : public ::testing::TestWithParam<CompactionCase> {};

// Eight stopped routines leave the list at once; the first frame that goes starts or stops
// routines while the others still wait to go (a start grows the full list and moves it).
TEST_P(RoutineCompaction, CodeRunByAStoppedRoutineMayStartStopOrDestroy) {
  LogCapture log;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  Host& self = scene.CreateObject("self").AddComponent<Host>();
  Host& other = scene.CreateObject("other").AddComponent<Host>();
  constexpr size_t kStopped = 8;  // fills the list to its capacity
  for (size_t i = 0; i < kStopped; ++i) {
    self.StartRoutine(HoldUntilStopped([&] { GetParam().onEnd(scene, self, other); }));
  }
  ASSERT_EQ(scene.Routines().RunningCount(), kStopped);

  self.StopAllRoutines();
  // The routines started by ending frames are already counted here, so the frames are destroyed
  // within StopAllRoutines, not at the next engine frame.
  EXPECT_EQ(scene.Routines().RunningCount(), GetParam().runningAfter);
  // The frames apply a queued destruction and show that the routines started meanwhile neither
  // vanish nor multiply.
  engine.Frame();
  engine.Frame();
  EXPECT_EQ(scene.Routines().RunningCount(), GetParam().runningAfter);
  EXPECT_EQ(scene.Find("self")->GetComponent<Host>() == nullptr, GetParam().selfDestroyed);
}

INSTANTIATE_TEST_SUITE_P(
    FrameEnds, RoutineCompaction,
    ::testing::Values(
        CompactionCase{"StartsOnItsOwnBehaviour", [](Scene&, Host& self, Host&) { self.StartRoutine(Forever()); }, 8,
                       false},
        CompactionCase{"StartsOnAnother", [](Scene&, Host&, Host& other) { other.StartRoutine(Forever()); }, 8, false},
        CompactionCase{"StartsOneThatEndsAtOnce",
                       [](Scene&, Host&, Host& other) { other.StartRoutine([]() -> Routine { co_return; }()); }, 0,
                       false},
        CompactionCase{"StopsItsOwnBehaviour", [](Scene&, Host& self, Host&) { self.StopAllRoutines(); }, 0, false},
        CompactionCase{"StopsAnother",
                       [](Scene&, Host&, Host& other) {
                         other.StartRoutine(Forever());
                         other.StopAllRoutines();
                       },
                       0, false},
        CompactionCase{"DestroysItsBehaviour", [](Scene& scene, Host& self, Host&) { scene.Destroy(self); }, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The same from inside a step: a routine stops the others, whose frames then go when the
// pass ends, and start more.
TEST(Routine, AStepThatStopsRoutinesWhoseFramesStartOthersIsSafe) {
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("s");
  Host& self = scene.CreateObject("self").AddComponent<Host>();
  Host& other = scene.CreateObject("other").AddComponent<Host>();
  // Seven of these and the stopper make eight routines in the list.
  for (int i = 0; i < 7; ++i) other.StartRoutine(HoldUntilStopped([&other] { other.StartRoutine(Forever()); }));
  auto stopper = [&]() -> Routine {
    // Without this wait the stop would run inside StartRoutine, outside the scheduler's pass that
    // this test is about.
    co_await NextFrame{};
    other.StopAllRoutines();
    // Destroys the owner of the running routine, which stops the stopper itself as well.
    scene.Destroy(self);
  };
  self.StartRoutine(stopper());
  engine.Frame();
  // Each of the seven ending frames started one endless routine on the other host, and the stopper
  // is gone, which leaves seven.
  EXPECT_EQ(scene.Routines().RunningCount(), 7u);
  engine.Frame();
  EXPECT_EQ(scene.Routines().RunningCount(), 7u);
}

// Scene teardown stops every routine; frames that try to start more on dying behaviours are
// refused, not left running on freed owners.
TEST(Routine, FramesEndingAtSceneUnloadCannotStartNewOnes) {
  LogCapture log;
  Engine engine;
  {
    Scene& scene = engine.Scenes().CreateScene("s");
    Host& a = scene.CreateObject("a").AddComponent<Host>();
    Host& b = scene.CreateObject("b").AddComponent<Host>();
    // Captures the Ref by value, so the callback can tell at the time it runs whether the host
    // still exists.
    auto startOn = [](Ref<Host> host) {
      return [host] {
        if (host) host->StartRoutine(Forever());
      };
    };
    for (int i = 0; i < 4; ++i) {
      // Each host's frames try to start on the other host, so whichever is torn down first, its
      // frames aim at one that may still be there.
      a.StartRoutine(HoldUntilStopped(startOn(&b)));
      b.StartRoutine(HoldUntilStopped(startOn(&a)));
    }
  }
  // Unloads the first scene, which stops all eight routines; the references to it went out of
  // scope with the block above.
  engine.Scenes().CreateScene("next");
  EXPECT_EQ(engine.ActiveScene()->Routines().RunningCount(), 0u);
  // A frame after the unload would resume any routine left behind.
  engine.Frame();
}

}  // namespace
}  // namespace airlift
