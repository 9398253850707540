#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/animation/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace airlift {

template <class C>
class TypeBuilder;

// Plays an animator asset on its object: parameters, the current state and its clip, whose
// curves drive the object and its named children. Advanced by AnimationSystem at step 6 of
// the frame (after routines, before LateUpdate) while enabled and active; parameters and the
// current state are kept while it is disabled, so a trigger set before enabling still fires.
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

  // Enters `state` at once, from the start of its clip.
  void Play(std::string_view state);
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
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Binding {
    Ref<Object> target;  // Transform, Tintable or Fadable component, or SceneObject
    bool alphaOfColor = false;
  };

  // Resets parameters and state when `controller` was replaced; false without one.
  bool Prepare() const;
  int ParameterIndex(int32_t id, const char* use) const;
  void Bind();
  void Enter(int state);
  int PickTransition();
  void FireEvents(const AnimationClip& clip, double from, double to, bool includeStart);
  void FireEvent(const AnimationClip& clip, const AnimationEvent& event);
  void Apply(const AnimationClip& clip);

  mutable std::shared_ptr<const AnimatorController> _bound;
  mutable std::vector<uint8_t> _values;  // per parameter: bool value or trigger set
  mutable int _state = -1;
  mutable double _time = 0.0;
  mutable bool _bindingsReady = false;
  bool _entered = false;           // the state began this frame: events at time 0 fire
  std::vector<Binding> _bindings;  // per controller curve
};

}  // namespace airlift
