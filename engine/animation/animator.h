#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/animation/property_binding.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace airlift {

template <class C>
class TypeBuilder;

// Plays an animator asset on its object: parameters, the current state and its clip, whose
// curves drive the object and its named children. Advanced by AnimationSystem at step 6 of
// the frame (after routines, before LateUpdate) while enabled and active; parameters and the
// current state are kept while it is disabled, so a trigger set before enabling still fires.
//
// Cross-fades: a transition with a duration enters its state at once (CurrentState names it,
// its events fire, its transitions may fire) while the state left keeps playing beneath it:
// for `duration` seconds of the animator's clock both clips are sampled and each property
// they drive is blended, weight rising linearly from the old state's value to the new one's.
// The old state's events stop when the fade begins. A property only one of them drives
// blends against the value it had when the fade began. A transition that fires during a fade
// starts its own fade from the values shown at that moment, so nothing jumps.
class Animator final : public Component {
 public:
  // Data fields: "controller" (path of the animator asset), "unscaledTime".
  std::shared_ptr<const AnimatorController> controller;
  bool unscaledTime = false;

  static int32_t StringToHash(std::string_view name) { return AnimatorHash(name); }

  // An unknown parameter logs a warning and is ignored.
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  void SetBool(int32_t id, bool value);
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  bool GetBool(int32_t id) const;
  // Stays set until a transition consumes it or ResetTrigger clears it.
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(int32_t id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(int32_t id);
  bool IsTriggerSet(std::string_view name) const;

  // Enters `state` at once, from the start of its clip, ending any cross-fade.
  void Play(std::string_view state);
  // Enters `state` from the start of its clip, cross-fading to it over `seconds`.
  void CrossFade(std::string_view state, float seconds);
  // Whether a cross-fade is under way.
  bool IsInTransition() const;
  // Empty before the first frame with a controller.
  std::string_view CurrentState() const;
  bool IsInState(std::string_view state) const { return CurrentState() == state; }
  // Seconds played in the current state (times its speed).
  float StateTime() const { return static_cast<float>(_time); }

  // One frame: at most one transition, then the clip advances by `seconds` (times the
  // state's speed), events passed on the way fire, and the curves are applied.
  void Advance(float seconds);

  static void Describe(TypeBuilder<Animator>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The state being left during a cross-fade.
  struct Fade {
    int source = -1;          // state whose clip still plays; -1: the values frozen at the start
    double sourceTime = 0.0;  // seconds played in it (times its speed)
    float elapsed = 0.0f;     // seconds of fade so far
    float duration = 0.0f;    // 0: no fade
  };
  // Per controller channel: where it is written, and the fade's working values.
  struct Channel {
    PropertyBinding binding;
    glm::vec4 held{0.0f};  // value when the fade began
    glm::vec4 from{0.0f};  // this frame: the old state's value
    glm::vec4 to{0.0f};    // this frame: the new state's value
    bool fading = false;   // listed in _fadeChannels
  };

  // Resets parameters and state when `controller` was replaced; false without one.
  bool Prepare() const;
  int ParameterIndex(int32_t id, const char* use) const;
  void Bind();
  void Enter(int state);
  void StartFade(int state, float seconds);
  void EndFade();
  void AddFadeChannels(int clip);
  int PickTransition(float& duration);
  void FireEvents(const AnimationClip& clip, double from, double to, bool includeStart);
  void FireEvent(const AnimationClip& clip, const AnimationEvent& event);
  void Apply(const AnimationClip& clip);
  void ApplyFade(const AnimationClip* clip);
  double ClipTime(const AnimationClip& clip, double time) const;

  mutable std::shared_ptr<const AnimatorController> _bound;
  mutable std::vector<uint8_t> _values;  // per parameter: bool value or trigger set
  mutable int _state = -1;
  mutable double _time = 0.0;
  mutable bool _bindingsReady = false;
  mutable Fade _fade;
  bool _entered = false;                // the state began this frame: events at time 0 fire
  std::vector<Channel> _channels;       // per controller channel
  std::vector<uint32_t> _fadeChannels;  // channels the fade writes; capacity for all of them
};

}  // namespace airlift
