/*
 * Runs a state machine over an animator asset and writes the sampled curves to the object and its
 * children. Public calls first go through Prepare, which resets the playback state when the
 * controller was swapped. Each Advance then binds if needed, takes at most one transition, moves
 * the clocks, writes the pose and lastly fires events. Play and CrossFade only set up the state
 * and fade; the next Advance does the writing. Events run outside code that may call back into the
 * animator, so the event loop checks after each one whether its state still plays.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/animation/animator_registry.h"
#include "engine/core/call_safely.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

const TypeRegistration<Animator> registration("Animator");

// Loops shorter than this fire no events: a near-zero length would mean unbounded passes.
constexpr double kShortestEventLoop = 1e-4;

}  // namespace

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Base<Component>();
  t.Field("controller", &Animator::controller);
  t.Field("unscaledTime", &Animator::unscaledTime);
}

void Animator::Awake() {
  // Room for the bindings, so that an animator first played during play binds without
  // allocating.
  if (!Prepare()) return;
  _channels.reserve(_bound->channels.size());
  _fadeChannels.reserve(_bound->channels.size());
}

void Animator::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<AnimatorRegistry>().Add(*this);
}

void Animator::OnDisable() {
  if (Scene* scene = GetScene()) {
    if (auto* registry = scene->FindService<AnimatorRegistry>()) registry->Remove(*this);
  }
}

// Compares the public field with the controller last adopted, so a plain assignment takes effect
// at the next call. Const, over mutable members, so that getters too see the reset. Triggers start
// unset whatever their default value. Bindings are only marked stale here; Bind rebuilds them when
// they are next needed.
bool Animator::Prepare() const {
  if (controller != _bound) {
    _bound = controller;
    _values.clear();
    if (_bound) {
      for (const auto& p : _bound->parameters) _values.push_back(p.trigger ? 0 : p.defaultValue);
    }
    _state = -1;
    _time = 0.0;
    _fade = {};
    _bindingsReady = false;
  }
  return _bound != nullptr;
}

// The index returned fits both `_bound->parameters` and `_values`, which run in parallel. Callers
// must check for -1, which comes after a warning has been logged.
int Animator::ParameterIndex(int32_t id, const char* use) const {
  if (!Prepare()) {
    Log::Warning(Name() + ": " + use + " on an animator without an animator asset");
    return -1;
  }
  const int index = _bound->FindParameter(id);
  if (index < 0) {
    Log::Warning(Name() + ": " + use + ": " + _bound->assetPath + " has no parameter with id " + std::to_string(id));
  }
  return index;
}

void Animator::SetBool(int32_t id, bool value) {
  const int index = ParameterIndex(id, "SetBool");
  if (index < 0) return;
  if (_bound->parameters[index].trigger) {
    Log::Warning(Name() + ": SetBool on the trigger '" + _bound->parameters[index].name + "'");
    return;
  }
  _values[index] = value;
}

bool Animator::GetBool(int32_t id) const {
  const int index = ParameterIndex(id, "GetBool");
  // A trigger reads as false here even while set; IsTriggerSet is its counterpart.
  return index >= 0 && !_bound->parameters[index].trigger && _values[index];
}

void Animator::SetTrigger(int32_t id) {
  const int index = ParameterIndex(id, "SetTrigger");
  if (index < 0) return;
  if (!_bound->parameters[index].trigger) {
    Log::Warning(Name() + ": SetTrigger on the boolean '" + _bound->parameters[index].name + "'");
    return;
  }
  _values[index] = 1;
}

void Animator::ResetTrigger(int32_t id) {
  const int index = ParameterIndex(id, "ResetTrigger");
  // Resetting a boolean is ignored without the warning SetTrigger gives.
  if (index >= 0 && _bound->parameters[index].trigger) _values[index] = 0;
}

bool Animator::IsTriggerSet(std::string_view name) const {
  const int index = ParameterIndex(StringToHash(name), "IsTriggerSet");
  return index >= 0 && _bound->parameters[index].trigger && _values[index];
}

void Animator::Play(std::string_view state) {
  if (!Prepare()) return;
  const int index = _bound->FindState(state);
  if (index < 0) {
    Log::Warning(Name() + ": Play: " + _bound->assetPath + " has no state '" + std::string(state) + "'");
    return;
  }
  Enter(index);
}

void Animator::CrossFade(std::string_view state, float seconds) {
  if (!Prepare()) return;
  const int index = _bound->FindState(state);
  if (index < 0) {
    Log::Warning(Name() + ": CrossFade: " + _bound->assetPath + " has no state '" + std::string(state) + "'");
    return;
  }
  // A zero duration means "no fade" in `_fade`, and ApplyFade divides by it, so only positive
  // lengths may start one.
  if (seconds > 0.0f) {
    StartFade(index, seconds);
  } else {
    Enter(index);
  }
}

bool Animator::IsInTransition() const { return Prepare() && _fade.duration > 0.0f; }

std::string_view Animator::CurrentState() const {
  if (!Prepare() || _state < 0) return {};
  return _bound->states[_state].name;
}

void Animator::Bind() {
  // Set even if some targets are missing, so that each is warned about once per binding and not
  // every frame.
  _bindingsReady = true;
  // A channel that fails to bind keeps its slot, since curves address channels by index.
  _channels.assign(_bound->channels.size(), Channel{});
  _fadeChannels.clear();
  _fadeChannels.reserve(_channels.size());
  for (size_t i = 0; i < _channels.size(); ++i) {
    const AnimationChannel& channel = _bound->channels[i];
    SceneObject* object = channel.target.empty() ? &Owner() : Owner().FindChild(channel.target);
    if (!object) {
      Log::Warning(Name() + ": " + _bound->assetPath + ": no child '" + channel.target + "' to animate");
    } else if (!_channels[i].binding.Bind(*object, channel.property)) {
      Log::Warning(Name() + ": " + _bound->assetPath + ": '" + object->name + "' has no " +
                   PropertyBinding::Requirement(channel.property) + " to animate " + PropertyName(channel.property));
    }
  }
}

// Restarts the clock even when `state` is already current. `_entered` makes the next Advance
// include events at time 0, and tells a running FireEvents to stop.
void Animator::Enter(int state) {
  _state = state;
  _time = 0.0;
  _entered = true;
  EndFade();
}

void Animator::EndFade() {
  // The flags are cleared through the list, so this has to come before the list is emptied.
  for (uint32_t channel : _fadeChannels) _channels[channel].fading = false;
  _fadeChannels.clear();
  _fade = {};
}

void Animator::AddFadeChannels(int clip) {
  if (clip < 0) return;
  for (uint32_t curve : _bound->clips[clip].curves) {
    const uint32_t channel = _bound->curves[curve].channel;
    // A channel driven by both clips is listed once, which also keeps the list within its reserved
    // capacity.
    if (_channels[channel].fading) continue;
    _channels[channel].fading = true;
    _fadeChannels.push_back(channel);  // within the capacity reserved by Bind
  }
}

// The order matters: the old state and time are saved before Enter resets them, channels are
// listed after Enter has cleared the list, and `_fade` is assigned last because Enter wipes it
// too. With no state playing yet, the source stays -1 and the fade starts from the values read off
// the objects.
void Animator::StartFade(int state, float seconds) {
  if (!_bindingsReady) Bind();
  Fade fade;
  fade.duration = seconds;
  // An interrupted fade leaves no clip to play on: the new one starts from what it showed.
  if (_fade.duration <= 0.0f && _state >= 0) {
    fade.source = _state;
    fade.sourceTime = _time;
  }
  Enter(state);
  if (fade.source >= 0) AddFadeChannels(_bound->states[fade.source].clip);
  AddFadeChannels(_bound->states[state].clip);
  for (uint32_t channel : _fadeChannels) _channels[channel].binding.Read(_channels[channel].held);
  _fade = fade;
}

// The first transition in asset order that holds wins. Returns its target state and sets
// `duration`, or returns -1 and leaves `duration` alone.
int Animator::PickTransition(float& duration) {
  for (const auto& t : _bound->transitions) {
    // A negative `from` matches any current state, except that such a transition never re-enters
    // the state it leads to.
    if (t.from >= 0 ? t.from != _state : t.to == _state) continue;
    bool holds = std::all_of(t.conditions.begin(), t.conditions.end(), [&](const AnimatorController::Condition& c) {
      return (_values[c.parameter] != 0) == c.value;
    });
    if (holds && t.exitTime >= 0.0f) {
      const int clip = _bound->states[_state].clip;
      const double length = clip >= 0 ? _bound->clips[clip].length : 0.0;
      // The exit time is a multiple of the clip length, and `_time` is not wrapped: 1.5 on a 2 s
      // loop waits for 3 s, midway through the second pass. Without a clip the threshold is 0.
      holds = _time >= t.exitTime * length;
    }
    if (!holds) continue;
    // Only the winning transition uses up its triggers; those of rejected ones stay set for later
    // frames.
    for (const auto& c : t.conditions) {
      if (_bound->parameters[c.parameter].trigger) _values[c.parameter] = 0;
    }
    duration = t.duration;
    return t.to;
  }
  return -1;
}

// Clip time of `time` seconds into a state: wrapped when the clip loops, else held at its end.
double Animator::ClipTime(const AnimationClip& clip, double time) const {
  const double length = clip.length;
  const double t = std::max(0.0, time);
  // With a length of 2, time 5 gives 1 when looping and 2 otherwise. The length test keeps fmod
  // from a zero divisor.
  return clip.loop && length > 0.0 ? std::fmod(t, length) : std::min(t, length);
}

void Animator::Apply(const AnimationClip& clip) {
  const float t = static_cast<float>(ClipTime(clip, _time));
  for (uint32_t index : clip.curves) {
    const AnimationCurve& curve = _bound->curves[index];
    _channels[curve.channel].binding.Write(_bound->Sample(curve, t));
  }
}

// Fills each fading channel's `from` and `to`, then writes their blend. Both start as the held
// value, so a side whose clip lacks the property, or that has no clip, falls back to it.
void Animator::ApplyFade(const AnimationClip* clip) {
  for (uint32_t channel : _fadeChannels) {
    Channel& c = _channels[channel];
    c.from = c.held;
    c.to = c.held;
  }
  if (_fade.source >= 0) {
    if (const int source = _bound->states[_fade.source].clip; source >= 0) {
      const AnimationClip& from = _bound->clips[source];
      const float t = static_cast<float>(ClipTime(from, _fade.sourceTime));
      for (uint32_t index : from.curves) {
        const AnimationCurve& curve = _bound->curves[index];
        _channels[curve.channel].from = _bound->Sample(curve, t);
      }
    }
  }
  if (clip) {
    const float t = static_cast<float>(ClipTime(*clip, _time));
    for (uint32_t index : clip->curves) {
      const AnimationCurve& curve = _bound->curves[index];
      _channels[curve.channel].to = _bound->Sample(curve, t);
    }
  }
  // Linear in time: 0.125 s into a 0.5 s fade gives 0.25. The cap covers a last frame that
  // overshoots.
  const float weight = std::min(1.0f, _fade.elapsed / _fade.duration);
  for (uint32_t channel : _fadeChannels) {
    const Channel& c = _channels[channel];
    c.binding.Write(Blend(_bound->channels[channel].property, c.from, c.to, weight));
  }
}

// Calls the method on the first matching component only; an empty component name accepts any type
// that has the method.
void Animator::FireEvent(const AnimationClip& clip, const AnimationEvent& event) {
  SceneObject* object = event.target.empty() ? &Owner() : Owner().FindChild(event.target);
  if (object) {
    for (const auto& c : object->Components()) {
      if (c->IsDestroying()) continue;
      const TypeInfo* type = TypeRegistry::Instance().Find(*c);
      if (!type || (!event.component.empty() && type->Name() != event.component)) continue;
      const MethodInfo* method = type->FindMethod(event.method);
      if (!method) continue;
      Component& target = *c;
      CallSafely(target, event.callback.c_str(), [&] { method->call(target); });
      // Leaves at once: the component list is not walked further after outside code has run.
      return;
    }
  }
  Log::Error(Name() + ": " + _bound->assetPath + ": clip '" + clip.name + "': event '" + event.method + "' at " +
             std::to_string(event.time) + " s: " +
             (object ? "no component of '" + object->name + "' has that method" : "no child '" + event.target + "'"));
}

// Fires each event whose time lies in (from, to] of clip time, walking loop passes one by
// one; `includeStart` also fires events exactly at `from` (a state that has just begun).
void Animator::FireEvents(const AnimationClip& clip, double from, double to, bool includeStart) {
  if (clip.events.empty() || to < from) return;
  const std::shared_ptr<const AnimatorController> controllerNow = _bound;
  const int stateNow = _state;
  // `_entered` catches a handler that replays the same state, which the state index alone would
  // miss.
  auto stillPlaying = [&] { return _bound == controllerNow && _state == stateNow && !_entered && IsLive(); };
  auto fire = [&](double a, double b, bool includeA) {
    for (const AnimationEvent& e : clip.events) {
      const double time = e.time;
      // Relies on the clip's events being sorted by time.
      if (time > b) break;
      if (time > a || (includeA && time == a)) {
        FireEvent(clip, e);
        if (!stillPlaying()) return false;
      }
    }
    return true;
  };
  const double length = clip.length;
  if (!clip.loop) {
    const double a = std::min(from, length);
    const double b = std::min(to, length);
    // Once both ends are clamped to the length the range is empty, so events at the end of a
    // finished clip do not repeat.
    if (b > a || includeStart) fire(a, b, includeStart);
    return;
  }
  if (length < kShortestEventLoop) return;
  // With a length of 2, going from 1.5 to 4.5 fires (1.5, 2], then [0, 2], then [0, 0.5].
  double cycle = std::floor(from / length);
  double start = from;
  bool includeA = includeStart;
  for (;;) {
    const double cycleStart = cycle * length;
    const double cycleEnd = cycleStart + length;
    const double end = std::min(to, cycleEnd);
    if (!fire(start - cycleStart, end - cycleStart, includeA)) return;
    if (to <= cycleEnd) return;
    start = cycleEnd;
    cycle += 1.0;
    includeA = true;  // a new pass begins at its time 0
  }
}

void Animator::Advance(float seconds) {
  if (!Prepare()) return;
  if (!_bindingsReady) Bind();
  if (_state < 0) Enter(_bound->defaultState);
  float duration = 0.0f;
  // Tested before the clock moves, so exit times see the time reached last frame, and a newly
  // entered state already plays this frame's seconds.
  if (const int next = PickTransition(duration); next >= 0) {
    if (duration > 0.0f) {
      StartFade(next, duration);
    } else {
      Enter(next);
    }
  }
  const AnimatorController::State& state = _bound->states[_state];
  const double before = _time;
  _time += static_cast<double>(seconds) * state.speed;
  const bool entered = _entered;
  // Cleared before events fire, so that a Play or CrossFade from a handler sets it anew and
  // survives into the next frame.
  _entered = false;
  // Held across events: one of them may replace the controller.
  const std::shared_ptr<const AnimatorController> keep = _bound;
  const AnimationClip* clip = state.clip >= 0 ? &keep->clips[state.clip] : nullptr;
  if (_fade.duration > 0.0f) {
    // The fade runs on unscaled `seconds`, while both states' clocks are multiplied by their own
    // speed.
    _fade.elapsed += seconds;
    if (_fade.source >= 0) _fade.sourceTime += static_cast<double>(seconds) * keep->states[_fade.source].speed;
    ApplyFade(clip);
    // Ended only after the write, so the last frame shows the new state's values at full weight.
    if (_fade.elapsed >= _fade.duration) EndFade();
  } else if (clip) {
    Apply(*clip);
  }
  // Comes last: handlers find this frame's pose already written, and nothing after them depends on
  // state they may change.
  if (clip) FireEvents(*clip, before, _time, entered);
}

}  // namespace airlift
