#pragma once

#include "engine/core/coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine_frame_pool.h"

namespace airlift {

class Behaviour;
class RoutineScheduler;

// Waits a routine can co_await. Every wait resumes on a later frame than the one it began in,
// except the physics-step and end-of-frame waits, which resume at the next such point.
struct WaitSeconds {
  double seconds;  // scaled time
};
struct WaitSecondsRealtime {
  double seconds;  // unscaled time
};
struct NextFrame {};
struct WaitForPhysicsStep {};
struct WaitEndOfFrame {};
// Waits while the predicate holds, testing it at once and then once per frame.
struct WaitWhile {
  std::function<bool()> predicate;
};

// A timed routine: a C++20 coroutine stepped by the frame loop on the behaviour that started
// it. A routine can also co_await another Routine; the caller resumes when that one ends, and
// an exception inside it propagates to the caller.
class Routine {
 public:
  struct promise_type;
  using Handle = coro::coroutine_handle<promise_type>;

  enum class WaitKind : uint8_t { None, Seconds, Realtime, NextFrame, PhysicsStep, EndOfFrame, While, Child };

  struct promise_type {
    WaitKind waitKind = WaitKind::None;
    double until = 0.0;
    int64_t stamp = 0;  // frame or pass counter when the wait began
    std::function<bool()> predicate;
    Handle child;   // owned
    Handle parent;  // not owned
    RoutineScheduler* scheduler = nullptr;
    std::exception_ptr error;

    ~promise_type();
    // Frames come from the pool, so that starting a routine in play allocates nothing.
    static void* operator new(std::size_t size) { return RoutineFramePool::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { RoutineFramePool::Release(frame, size); }
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    coro::suspend_always await_transform(WaitSeconds wait);
    coro::suspend_always await_transform(WaitSecondsRealtime wait);
    coro::suspend_always await_transform(NextFrame wait);
    coro::suspend_always await_transform(WaitForPhysicsStep wait);
    coro::suspend_always await_transform(WaitEndOfFrame wait);

    struct Conditional {
      bool ready;
      bool await_ready() const noexcept { return ready; }
      void await_suspend(coro::coroutine_handle<>) const noexcept {}
      void await_resume() const noexcept {}
    };
    Conditional await_transform(WaitWhile wait);

    struct ChildAwaiter {
      promise_type* self;
      bool await_ready() const noexcept { return !self->child || self->child.done(); }
      void await_suspend(coro::coroutine_handle<>) const noexcept {}
      void await_resume() const;
    };
    ChildAwaiter await_transform(Routine routine);
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : _handle(other._handle) { other._handle = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool Valid() const { return static_cast<bool>(_handle); }
  Handle Release() {
    Handle h = _handle;
    _handle = {};
    return h;
  }

 private:
  explicit Routine(Handle handle) : _handle(handle) {}
  Handle _handle;
};

// Names a started routine; empty (id 0) when the start failed.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

class Time;

// The running routines of one scene, in start order.
class RoutineScheduler {
 public:
  // Room for more routines than a scene runs at once, so that starts in play allocate nothing.
  static constexpr size_t kReservedRoutines = 64;
  explicit RoutineScheduler(const Time& time) : _time(time) {
    _entries.reserve(kReservedRoutines);
    _dying.reserve(kReservedRoutines);
  }
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Behaviour& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Behaviour& owner);

  // Resume points of the frame loop.
  void ResumeAfterPhysicsStep();
  void ResumeFrame();
  void ResumeEndOfFrame();

  size_t RunningCount() const;
  bool IsRunning(RoutineHandle handle) const;

 private:
  friend struct Routine::promise_type;
  enum class Phase { Physics, Frame, EndOfFrame };
  struct Entry {
    uint64_t id;
    Ref<Behaviour> owner;
    const Behaviour* ownerKey;
    Routine::Handle root;
    bool stopped;
  };

  void Resume(Phase phase);
  bool Ready(const Routine::promise_type& leaf, Phase phase) const;
  // Resumes the entry's innermost routine and unwinds finished children; false once done.
  bool StepEntry(Entry& entry, Routine::Handle leaf);
  void ReportFailure(const Entry& entry, std::exception_ptr error) const;
  void Compact();

  const Time& _time;
  std::vector<Entry> _entries;
  uint64_t _nextId = 1;
  int64_t _physicsPass = 0;
  int64_t _endOfFramePass = 0;
  int _depth = 0;  // resume passes or starts in progress; compaction waits for zero
  bool _compacting = false;
  bool _closing = false;
  std::vector<Routine::Handle> _dying;  // frames taken out of the list, being destroyed
};

}  // namespace airlift
