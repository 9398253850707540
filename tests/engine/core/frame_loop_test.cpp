/*
 * Drives the engine frame by frame and checks which hooks run, in which order and how often. A
 * recording system and recording behaviours append to one shared trace, and the tests compare that
 * trace, or positions and counts in it, with what a frame should produce. The trace and the system
 * are declared before the engine, so they outlive it and callbacks during teardown still have
 * somewhere to write.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace airlift {
namespace {

using Trace = std::vector<std::string>;

// Records every hook the frame loop offers to systems.
class RecordingSystem : public EngineSystem {
 public:
  // Keeps a reference, so the trace must outlive the system.
  explicit RecordingSystem(Trace& trace) : _trace(trace) {}
  void PollInput(Engine&) override { _trace.push_back("poll"); }
  void PhysicsStep(Engine&, Scene&) override { _trace.push_back("physics"); }
  void UiEvents(Engine&, Scene&) override { _trace.push_back("ui"); }
  void AdvanceTweens(Engine&, Scene&) override { _trace.push_back("tweens"); }
  void Render(Engine&, Scene&) override { _trace.push_back("render"); }
  void Present(Engine&, Scene&) override { _trace.push_back("present"); }

 private:
  Trace& _trace;
};

// The hooks use the trace without a null check. Setting it after AddComponent is early enough
// because the first hook recorded here is Start, which waits for a frame.
class Recorder : public Behaviour {
 public:
  Trace* trace = nullptr;
  void Start() override {
    trace->push_back("Start");
    StartRoutine(Waits());
  }
  void FixedUpdate() override { trace->push_back("FixedUpdate"); }
  void Update() override { trace->push_back("Update"); }
  void LateUpdate() override { trace->push_back("LateUpdate"); }
  void OnGui() override { trace->push_back("OnGui"); }
  void OnDestroy() override { trace->push_back("OnDestroy"); }

  // One turn of the loop spans two frames. Started in frame 1, it passes the physics wait in that
  // frame, the other two waits in frame 2, and comes back to the physics wait in frame 3.
  Routine Waits() {
    for (;;) {
      co_await WaitForPhysicsStep{};
      trace->push_back("routine:physics");
      co_await NextFrame{};
      trace->push_back("routine:frame");
      co_await WaitEndOfFrame{};
      trace->push_back("routine:end");
    }
  }
};

// Destroys its object in Update; destruction must land after LateUpdate, before rendering.
class SelfDestroyer : public Behaviour {
 public:
  Trace* trace = nullptr;
  // Destroy only queues the object here, so the rest of the frame still runs with it in place.
  void Update() override { GetScene()->Destroy(Owner()); }
  void OnDestroy() override { trace->push_back("destroyed"); }
};

TEST(FrameLoop, RunsTheStepsInTheirFixedOrder) {
  Trace trace;
  RecordingSystem system(trace);
  // Rendering has to be switched on, or render, OnGui and present would be absent from the trace.
  Engine engine(EngineOptions{.headless = false});
  engine.AddSystem(system);
  Scene& scene = engine.Scenes().CreateScene("order");
  scene.CreateObject("recorder").AddComponent<Recorder>().trace = &trace;

  engine.Frame();  // Start; the routine's physics wait resumes after this frame's first step
  // Drops frame 1, whose Start would not fit the repeating pattern.
  trace.clear();
  engine.Frame();
  engine.Frame();

  const Trace expected = {
      // frame 2: the next-frame wait resumes in step 5, the end-of-frame wait after rendering
      "poll", "FixedUpdate", "physics", "ui", "Update", "routine:frame", "tweens", "LateUpdate", "render",
      "OnGui", "present", "routine:end",
      // frame 3: the physics wait resumes right after the physics step
      "poll", "FixedUpdate", "physics", "routine:physics", "ui", "Update", "tweens", "LateUpdate", "render",
      "OnGui", "present"};
  EXPECT_EQ(trace, expected);
}

TEST(FrameLoop, FirstFrameStartsBeforeFixedUpdate) {
  Trace trace;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("start");
  scene.CreateObject("recorder").AddComponent<Recorder>().trace = &trace;
  engine.Frame();
  ASSERT_GE(trace.size(), 3u);
  EXPECT_EQ(trace[0], "Start");
  EXPECT_EQ(trace[1], "FixedUpdate");
}

TEST(FrameLoop, HeadlessSkipsRenderingAndDestroysAfterLateUpdate) {
  Trace trace;
  RecordingSystem system(trace);
  Engine engine;
  engine.AddSystem(system);
  Scene& scene = engine.Scenes().CreateScene("destroy");
  scene.CreateObject("recorder").AddComponent<Recorder>().trace = &trace;
  SceneObject& object = scene.CreateObject("doomed");
  object.AddComponent<SelfDestroyer>().trace = &trace;
  Ref<SceneObject> ref(&object);
  engine.Frame();
  EXPECT_FALSE(ref);
  const auto late = std::find(trace.begin(), trace.end(), "LateUpdate");
  const auto destroyed = std::find(trace.begin(), trace.end(), "destroyed");
  ASSERT_NE(late, trace.end());
  // Without this check a missing entry would give end(), which lies behind any position found, and
  // the comparison below would pass.
  ASSERT_NE(destroyed, trace.end());
  EXPECT_LT(late - trace.begin(), destroyed - trace.begin());
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "render"), 0);
}

TEST(FrameLoop, FixedStepsFollowScaledTimeAndAreCapped) {
  Trace trace;
  RecordingSystem system(trace);
  Engine engine(EngineOptions{.headless = false});
  engine.AddSystem(system);
  engine.Scenes().CreateScene("steps");
  // The system is called once per fixed step, so counting its entries counts the steps.
  auto steps = [&] { return std::count(trace.begin(), trace.end(), "physics"); };

  engine.Frame(1.0 / 60.0);
  EXPECT_EQ(steps(), 1);
  trace.clear();
  engine.Frame(10.0);  // a long stall runs at most maximumDeltaTime (1/3 s) of steps
  // The cap of 1/3 s divided by steps of 1/60 s gives 20, where the full 10 s would have given
  // 600.
  EXPECT_EQ(steps(), 20);
  trace.clear();
  engine.GetTime().SetTimeScale(0.5f);
  engine.Frame(1.0 / 60.0);
  engine.Frame(1.0 / 60.0);
  // At half scale each frame adds 1/120 s, so it takes both frames to fill one step of 1/60 s. The
  // delta time below is the scaled one.
  EXPECT_EQ(steps(), 1);
  EXPECT_NEAR(engine.GetTime().DeltaTime(), 1.0 / 120.0, 1e-7);
}

class Thrower : public Behaviour {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};
class Counter : public Behaviour {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

TEST(FrameLoop, ExceptionInOneCallbackIsLoggedWithTheObjectAndTheFrameGoesOn) {
  LogCapture log;
  Engine engine;
  Scene& scene = engine.Scenes().CreateScene("throw");
  scene.CreateObject("thrower").AddComponent<Thrower>();
  // Created after the thrower; two updates in two frames show that one object's exception does not
  // cost another its callbacks.
  Counter& counter = scene.CreateObject("counter").AddComponent<Counter>();
  engine.Frame();
  engine.Frame();
  EXPECT_EQ(counter.updates, 2);
  // The message joins object name, callback and exception text. A count of two also shows that the
  // thrower is called again after its first failure.
  EXPECT_EQ(log.Count("thrower: Update: boom"), 2u);
}

}  // namespace
}  // namespace airlift
