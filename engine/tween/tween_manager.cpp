/*
 * Runs a scene's tweens from a pool of reusable records. Start fills a free slot and lists its
 * index in _active; Advance steps the listed records, and each step reads the start value once the
 * delay is over, eases the progress and writes the result to the target. Ending a tween only
 * clears its alive flag. The slot goes back to _free in ReleaseEnded at the end of Advance, so
 * setters and callbacks may start or kill tweens while the list is being walked.
 */
#include "engine/tween/tween_manager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/tintable.h"
#include "engine/core/transform.h"

namespace airlift {
namespace {

glm::vec4 FromColor(const Color& c) { return {c.r, c.g, c.b, c.a}; }
Color ToColor(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Rotations go the short way: of q and -q (the same attitude) take the one nearer `from`.
glm::quat Nearer(const glm::quat& from, const glm::quat& to) { return glm::dot(from, to) < 0.0f ? -to : to; }

}  // namespace

TweenManager::TweenManager(Scene&) {
  _records.resize(kReservedTweens);
  _active.reserve(kReservedTweens);
  _free.reserve(kReservedTweens);
  // Taken from the back: slot 0 first, as without the reserve.
  for (uint32_t i = kReservedTweens; i-- > 0;) _free.push_back(i);
}
TweenManager::~TweenManager() = default;

Tween TweenManager::Start(TweenSetup setup) {
  uint32_t index;
  if (!_free.empty()) {
    index = _free.back();
    _free.pop_back();
  } else {
    index = static_cast<uint32_t>(_records.size());
    _records.emplace_back();
    // Ending tweens return their slots here; room for all of them keeps Advance allocation-free.
    _free.reserve(_records.size());
  }
  Record& r = _records[index];
  // The generation outlives the reset of the record; without it a handle to the slot's earlier
  // tween could match the new one.
  const uint32_t generation = r.generation;
  r = Record{};
  r.generation = generation;
  r.alive = true;
  r.property = setup.property;
  r.duration = std::max(0.0f, setup.duration);
  r.target.Reset(setup.target);
  // Remembers that there was a target, so that a null reference later means it was destroyed and
  // not that the tween never had one.
  r.linked = setup.target != nullptr;
  r.from = setup.from;
  r.to = setup.to;
  r.toRotation = glm::normalize(setup.toRotation);
  r.setter = std::move(setup.setter);
  _active.push_back(index);
  return Tween(*this, index, generation);
}

TweenManager::Record* TweenManager::Find(uint32_t index, uint32_t generation) {
  if (index >= _records.size()) return nullptr;
  Record& r = _records[index];
  // Both tests are needed: an ended tween keeps its generation until ReleaseEnded raises it, and a
  // reused slot is alive again under a newer one.
  return r.alive && r.generation == generation ? &r : nullptr;
}

const TweenManager::Record* TweenManager::Find(uint32_t index, uint32_t generation) const {
  return const_cast<TweenManager*>(this)->Find(index, generation);
}

bool TweenManager::TargetGone(const Record& r) const {
  // A value tween without a link has nothing to outlive, so it runs until it completes or is
  // killed.
  if (!r.linked) return false;
  Object* target = r.target.Get();
  if (!target) return true;
  // A destruction requested this frame counts at once: the target gets no further updates.
  if (auto* component = dynamic_cast<Component*>(target)) {
    return component->IsDestroying() || component->Owner().IsDestroying();
  }
  if (auto* object = dynamic_cast<SceneObject*>(target)) return object->IsDestroying();
  return false;
}

// Runs once per tween, when its delay is over and not in Start, so the motion begins from where
// the target is by then. Value tweens keep the start given in their setup.
void TweenManager::CaptureStart(Record& r) {
  r.started = true;
  Object* target = r.target.Get();
  switch (r.property) {
    case TweenProperty::Position:
      r.from = glm::vec4(static_cast<Transform*>(target)->Position(), 0.0f);
      break;
    case TweenProperty::LocalPosition:
      r.from = glm::vec4(static_cast<Transform*>(target)->LocalPosition(), 0.0f);
      break;
    case TweenProperty::LocalScale:
      r.from = glm::vec4(static_cast<Transform*>(target)->LocalScale(), 0.0f);
      break;
    case TweenProperty::Rotation:
      r.fromRotation = static_cast<Transform*>(target)->Rotation();
      r.toRotation = Nearer(r.fromRotation, r.toRotation);
      break;
    case TweenProperty::LocalRotation:
      r.fromRotation = static_cast<Transform*>(target)->LocalRotation();
      r.toRotation = Nearer(r.fromRotation, r.toRotation);
      break;
    case TweenProperty::Color:
      r.from = FromColor(dynamic_cast<Tintable*>(target)->GetColor());
      break;
    case TweenProperty::ColorAlpha:
      r.from.x = dynamic_cast<Tintable*>(target)->GetColor().a;
      break;
    case TweenProperty::Alpha:
      r.from.x = dynamic_cast<Fadable*>(target)->GetAlpha();
      break;
    case TweenProperty::Value:
      break;
  }
}

void TweenManager::Apply(Record& r, float e) {
  Object* target = r.target.Get();
  // From 2 to 6 at e = 0.25 gives 3. Properties with a single number use only x.
  const glm::vec4 v = r.from + (r.to - r.from) * e;
  switch (r.property) {
    case TweenProperty::Position:
      static_cast<Transform*>(target)->SetPosition(glm::vec3(v));
      break;
    case TweenProperty::LocalPosition:
      static_cast<Transform*>(target)->SetLocalPosition(glm::vec3(v));
      break;
    case TweenProperty::LocalScale:
      static_cast<Transform*>(target)->SetLocalScale(glm::vec3(v));
      break;
    case TweenProperty::Rotation:
      // At the end the target rotation is set as it is, without the rounding of a slerp.
      static_cast<Transform*>(target)->SetRotation(e >= 1.0f ? r.toRotation
                                                             : glm::slerp(r.fromRotation, r.toRotation, e));
      break;
    case TweenProperty::LocalRotation:
      static_cast<Transform*>(target)->SetLocalRotation(e >= 1.0f ? r.toRotation
                                                                  : glm::slerp(r.fromRotation, r.toRotation, e));
      break;
    case TweenProperty::Color:
      dynamic_cast<Tintable*>(target)->SetColor(ToColor(v));
      break;
    case TweenProperty::ColorAlpha: {
      auto* tintable = dynamic_cast<Tintable*>(target);
      // The colour is read afresh on every step, so changes that others make to its red, green and
      // blue during the fade are kept.
      Color c = tintable->GetColor();
      c.a = v.x;
      tintable->SetColor(c);
      break;
    }
    case TweenProperty::Alpha:
      dynamic_cast<Fadable*>(target)->SetAlpha(v.x);
      break;
    case TweenProperty::Value:
      if (r.setter) r.setter(v.x);
      break;
  }
}

TweenManager::StepResult TweenManager::Step(Record& r, float delta) {
  if (TargetGone(r)) return StepResult::Ended;
  r.elapsed += delta;
  // Until the delay is over the target is neither read nor written.
  if (r.elapsed < r.delay) return StepResult::Running;
  if (!r.started) CaptureStart(r);
  const double played = r.elapsed - r.delay;
  // A duration of zero jumps to the end and avoids the division. With a delay of 0.5, a duration
  // of 2 and 1.5 elapsed, played is 1 and t is 0.5, which OutQuad eases to 0.75. A long frame is
  // cut off at 1.
  const float t = r.duration <= 0.0f ? 1.0f : static_cast<float>(std::min(1.0, played / r.duration));
  Apply(r, EaseValue(r.ease, t));
  return t >= 1.0f ? StepResult::Completed : StepResult::Running;
}

void TweenManager::RunCompletion(uint32_t index) {
  // Moved out first, so that a Kill(true) from inside the callback cannot run it again.
  std::function<void()> callback = std::move(_records[index].onComplete);
  // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
  _records[index].onComplete = nullptr;
  if (!callback) return;
  // An exception stops here, so one failing callback does not keep the remaining tweens from
  // advancing.
  try {
    callback();
  } catch (const std::exception& e) {
    Log::Error(std::string("tween completion: ") + e.what());
  } catch (...) {
    Log::Error("tween completion: unknown exception");
  }
}

void TweenManager::Advance(float scaledDelta, float unscaledDelta) {
  // Tweens started by callbacks during this pass join at the end and wait for the next frame.
  const size_t count = _active.size();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t index = _active[i];
    Record& r = _records[index];
    // Killed since the last release, perhaps by a callback earlier in this pass; its slot is still
    // listed.
    if (!r.alive) continue;
    StepResult result;
    try {
      result = Step(r, r.realtime ? unscaledDelta : scaledDelta);
    } catch (const std::exception& e) {
      Log::Error(std::string("tween setter: ") + e.what());
      // A tween whose step throws ends without its completion callback, and would otherwise throw
      // again each frame.
      result = StepResult::Ended;
    }
    // A setter may have killed this tween.
    if (result == StepResult::Running || !r.alive) continue;
    // Cleared before the callback runs, so that inside it the tween already counts as inactive and
    // killing it does nothing.
    r.alive = false;
    if (result == StepResult::Completed) RunCompletion(index);
  }
  // Only now may the list shrink and slots be reused; doing so inside the loop would shift the
  // indices still to be visited.
  ReleaseEnded();
}

void TweenManager::ReleaseEnded() {
  auto kept = std::remove_if(_active.begin(), _active.end(), [this](uint32_t index) {
    Record& r = _records[index];
    if (r.alive) return false;
    // Makes every handle to the ended tween stale before the slot can be handed out again.
    // Emptying the two functions also frees whatever they captured.
    ++r.generation;
    r.target.Reset();
    r.setter = nullptr;
    r.onComplete = nullptr;
    _free.push_back(index);
    return true;
  });
  _active.erase(kept, _active.end());
}

void TweenManager::KillRecord(uint32_t index, bool complete) {
  Record& r = _records[index];
  if (!r.alive) return;
  // Cleared before Apply, so a setter that kills its own tween finds it dead and cannot recurse.
  r.alive = false;
  if (!complete) return;
  // With the target gone no end value is written, but the completion callback still runs.
  if (!TargetGone(r)) {
    // A tween killed during its delay has no start value yet, and Apply computes from it even at
    // the end.
    if (!r.started) CaptureStart(r);
    Apply(r, 1.0f);
  }
  RunCompletion(index);
}

int TweenManager::Kill(const Object& target, bool complete) {
  int killed = 0;
  // The count is taken first, so tweens that completion callbacks start on the same target survive
  // this call.
  const size_t count = _active.size();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t index = _active[i];
    const Record& r = _records[index];
    // Linked value tweens match through their owner. The alive test leaves out those already
    // ended, so they are not counted twice.
    if (r.alive && r.target.Get() == &target) {
      KillRecord(index, complete);
      ++killed;
    }
  }
  return killed;
}

void TweenManager::KillAll(bool complete) {
  const size_t count = _active.size();
  // KillRecord passes over ended records itself. As in Kill, tweens started by the callbacks are
  // left running.
  for (size_t i = 0; i < count; ++i) KillRecord(_active[i], complete);
}

int TweenManager::ActiveCount() const {
  // Killed tweens stay listed until the next Advance, so the size of _active could be too high.
  return static_cast<int>(
      std::count_if(_active.begin(), _active.end(), [this](uint32_t index) { return _records[index].alive; }));
}

}  // namespace airlift
