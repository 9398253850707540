#include "engine/core/routine.h"

#include <algorithm>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace airlift {

// Waits compare against the clock with this slack, so that six frames of 1/60 s count as
// 0.1 s despite rounding in the sum.
constexpr double kTimeSlack = 1e-6;

Routine::promise_type::~promise_type() {
  if (child) child.destroy();
}

coro::suspend_always Routine::promise_type::await_transform(WaitSeconds wait) {
  waitKind = WaitKind::Seconds;
  until = scheduler->_time.CurrentTime() + wait.seconds;
  stamp = scheduler->_time.FrameCount();
  return {};
}

coro::suspend_always Routine::promise_type::await_transform(WaitSecondsRealtime wait) {
  waitKind = WaitKind::Realtime;
  until = scheduler->_time.UnscaledTime() + wait.seconds;
  stamp = scheduler->_time.FrameCount();
  return {};
}

coro::suspend_always Routine::promise_type::await_transform(NextFrame) {
  waitKind = WaitKind::NextFrame;
  stamp = scheduler->_time.FrameCount();
  return {};
}

coro::suspend_always Routine::promise_type::await_transform(WaitForPhysicsStep) {
  waitKind = WaitKind::PhysicsStep;
  stamp = scheduler->_physicsPass;
  return {};
}

coro::suspend_always Routine::promise_type::await_transform(WaitEndOfFrame) {
  waitKind = WaitKind::EndOfFrame;
  stamp = scheduler->_endOfFramePass;
  return {};
}

Routine::promise_type::Conditional Routine::promise_type::await_transform(WaitWhile wait) {
  if (!wait.predicate || !wait.predicate()) return {true};
  waitKind = WaitKind::While;
  predicate = std::move(wait.predicate);
  stamp = scheduler->_time.FrameCount();
  return {false};
}

Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine routine) {
  Handle started = routine.Release();
  if (!started) return {this};
  child = started;
  child.promise().parent = Handle::from_promise(*this);
  child.promise().scheduler = scheduler;
  child.resume();
  if (!child.done()) waitKind = WaitKind::Child;
  return {this};
}

void Routine::promise_type::ChildAwaiter::await_resume() const {
  self->waitKind = WaitKind::None;
  if (!self->child) return;
  std::exception_ptr error = self->child.promise().error;
  self->child.destroy();
  self->child = {};
  if (error) std::rethrow_exception(error);
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (_handle) _handle.destroy();
    _handle = other._handle;
    other._handle = {};
  }
  return *this;
}

Routine::~Routine() {
  if (_handle) _handle.destroy();
}

RoutineScheduler::~RoutineScheduler() {
  // The frames' locals may still call in as they go: starts are refused from here on.
  _closing = true;
  for (Entry& entry : _entries) entry.stopped = true;
  Compact();
}

RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine) {
  if (_closing) return {};
  Routine::Handle root = routine.Release();
  if (!root) return {};
  root.promise().scheduler = this;
  const uint64_t id = _nextId++;
  _entries.push_back({id, Ref<Behaviour>(&owner), &owner, root, false});
  ++_depth;
  // The entry may move while the first step runs (it can start other routines), so it is
  // found again by id afterwards.
  bool running = true;
  std::exception_ptr error;
  root.resume();
  if (root.done()) {
    running = false;
    error = root.promise().error;
  }
  --_depth;
  if (!running) {
    auto it = std::find_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; });
    if (error) ReportFailure(*it, error);
    it->stopped = true;
    Compact();
    return {id};
  }
  return {id};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  for (Entry& entry : _entries) {
    if (entry.id == handle.id) entry.stopped = true;
  }
  Compact();
}

void RoutineScheduler::StopAll(const Behaviour& owner) {
  for (Entry& entry : _entries) {
    if (entry.ownerKey == &owner) entry.stopped = true;
  }
  Compact();
}

void RoutineScheduler::ResumeAfterPhysicsStep() {
  ++_physicsPass;
  Resume(Phase::Physics);
}

void RoutineScheduler::ResumeFrame() { Resume(Phase::Frame); }

void RoutineScheduler::ResumeEndOfFrame() {
  ++_endOfFramePass;
  Resume(Phase::EndOfFrame);
}

size_t RoutineScheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(_entries.begin(), _entries.end(), [](const Entry& e) { return !e.stopped; }));
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return std::any_of(_entries.begin(), _entries.end(),
                     [&](const Entry& e) { return e.id == handle.id && !e.stopped; });
}

bool RoutineScheduler::Ready(const Routine::promise_type& leaf, Phase phase) const {
  using Kind = Routine::WaitKind;
  const bool laterFrame = _time.FrameCount() > leaf.stamp;
  switch (leaf.waitKind) {
    case Kind::Seconds:
      return phase == Phase::Frame && laterFrame && _time.CurrentTime() + kTimeSlack >= leaf.until;
    case Kind::Realtime:
      return phase == Phase::Frame && laterFrame && _time.UnscaledTime() + kTimeSlack >= leaf.until;
    case Kind::NextFrame:
      return phase == Phase::Frame && laterFrame;
    case Kind::While:
      return phase == Phase::Frame && laterFrame && !leaf.predicate();
    case Kind::PhysicsStep:
      return phase == Phase::Physics && _physicsPass > leaf.stamp;
    case Kind::EndOfFrame:
      return phase == Phase::EndOfFrame && _endOfFramePass > leaf.stamp;
    case Kind::None:
      return phase == Phase::Frame;
    case Kind::Child:
      return false;
  }
  return false;
}

void RoutineScheduler::Resume(Phase phase) {
  ++_depth;
  // Routines started during this pass already ran their first step; they wait for the next.
  const size_t count = _entries.size();
  for (size_t i = 0; i < count; ++i) {
    if (_entries[i].stopped) continue;
    if (!_entries[i].owner) {
      _entries[i].stopped = true;
      continue;
    }
    Routine::Handle leaf = _entries[i].root;
    while (leaf.promise().waitKind == Routine::WaitKind::Child) leaf = leaf.promise().child;
    bool ready = false;
    try {
      ready = Ready(leaf.promise(), phase);
    } catch (...) {
      ReportFailure(_entries[i], std::current_exception());
      _entries[i].stopped = true;
      continue;
    }
    if (!ready) continue;
    if (!StepEntry(_entries[i], leaf)) _entries[i].stopped = true;
  }
  --_depth;
  Compact();
}

bool RoutineScheduler::StepEntry(Entry& entry, Routine::Handle leaf) {
  const uint64_t id = entry.id;
  Routine::Handle root = entry.root;
  leaf.promise().waitKind = Routine::WaitKind::None;
  leaf.promise().predicate = nullptr;
  leaf.resume();
  // A finished child hands control back to its caller at once.
  while (leaf.done() && leaf != root) {
    leaf = leaf.promise().parent;
    leaf.resume();
  }
  if (!root.done()) return true;
  if (std::exception_ptr error = root.promise().error) {
    auto it = std::find_if(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id; });
    ReportFailure(*it, error);
  }
  return false;
}

void RoutineScheduler::ReportFailure(const Entry& entry, std::exception_ptr error) const {
  std::string name = entry.owner ? entry.owner->Name() : std::string("(destroyed)");
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Log::Error(name + ": routine failed: " + e.what());
  } catch (...) {
    Log::Error(name + ": routine failed with an unknown exception");
  }
}

void RoutineScheduler::Compact() {
  // Destroying a frame runs the destructors of its locals, which may start, stop or destroy and
  // so call back in here. Only the outermost call compacts: it takes the stopped entries out of
  // the list before it destroys a frame, then looks again for what those frames stopped.
  if (_depth > 0 || _compacting) return;
  _compacting = true;
  for (;;) {
    size_t kept = 0;
    for (size_t i = 0; i < _entries.size(); ++i) {
      if (_entries[i].stopped) {
        _dying.push_back(_entries[i].root);
      } else {
        if (kept != i) _entries[kept] = std::move(_entries[i]);
        ++kept;
      }
    }
    if (_dying.empty()) break;
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(kept), _entries.end());
    // Nothing else touches _dying meanwhile: the calls back in return at the guard above.
    for (Routine::Handle root : _dying) root.destroy();
    _dying.clear();
  }
  _compacting = false;
}

}  // namespace airlift
