#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animated_property.h"
#include "engine/reflect/data_asset.h"
#include "engine/tween/ease.h"

namespace airlift {

template <class C>
class TypeBuilder;

class AnimatorController;

// The id of a parameter name (32-bit FNV-1a), for callers that look parameters up often.
int32_t AnimatorHash(std::string_view name);

// One animated property of one object (the animator's own, or a child by path). Every curve
// that drives the same property of the same object, in any clip, shares one channel, so a
// cross-fade blends the two states' values of it.
struct AnimationChannel {
  std::string target;  // child path below the animator's object; empty for the object itself
  AnimatedProperty property = AnimatedProperty::Alpha;
};

// One channel over keyframes. Between two keys the value follows `ease` (linear unless the
// file names one) or, with `hold` (and always for "active"), keeps the earlier key's value.
// Rotations turn the shorter way between keys, so a full spin needs keys less than 180 degrees
// apart. Keys live in the controller's keyTimes and keyValues, firstKey onwards.
struct AnimationCurve {
  uint32_t channel = 0;  // index into AnimatorController::channels
  AnimatedProperty property = AnimatedProperty::Alpha;
  Ease ease = Ease::Linear;
  bool hold = false;
  uint32_t firstKey = 0;
  uint32_t keyCount = 0;
};

// At `time` into its clip, calls the registered method `method` of the first component of the
// target object whose type has it (or of type `component`, when given).
struct AnimationEvent {
  float time = 0.0f;
  std::string target;
  std::string component;
  std::string method;
  std::string callback;  // "animation event <method>", made once for error messages
};

struct AnimationClip {
  std::string name;
  float length = 0.0f;  // seconds; the last key or event unless the file gives it
  bool loop = false;
  std::vector<uint32_t> curves;        // indices into AnimatorController::curves
  std::vector<AnimationEvent> events;  // by time
};

struct AnimatorLoadResult {
  std::shared_ptr<const AnimatorController> controller;  // null when the file had errors
  // Each "file: json.path: what was expected".
  std::vector<std::string> errors;
};

// An animator asset: boolean parameters and triggers, states that play clips, and transitions
// between them. Checked once when loaded; Animators only read it, so one asset serves every
// animator that names its path.
//
// File format (JSON with comments), under assets/animations/:
//   { "parameters": { "Show": false, "Pulse": "trigger" },
//     "default": "Hidden",                             // else the first state
//     "clips": { "FadeIn": { "loop": false, "length": 0.25,
//                            "curves": [ { "target": "Panel", "property": "alpha",
//                                          "keys": [[0, 0], [0.25, 1]], "ease": "outQuad" },
//                                        { "target": "Panel", "property": "rotation",
//                                          "keys": [[0, [0, 0, -10]], [0.25, [0, 0, 0]]] } ],
//                            "events": [ { "time": 0.25, "method": "OnShown" } ] } },
//     "states": [ { "name": "Hidden", "clip": { ...inline clip... } },
//                 { "name": "Shown", "clip": "FadeIn", "speed": 1 } ],
//     "transitions": [ { "from": "Hidden", "to": "Shown", "when": { "Show": true },
//                        "duration": 0.2 },
//                      { "from": "*", "to": "Hidden", "when": { "Pulse": true },
//                        "exitTime": 1 } ] }
// A transition fires when every condition holds (a trigger is tested as true and consumed)
// and, with exitTime, once the state has played that many lengths of its clip. "*" is any
// state other than the target. Transitions are tried in file order, one per frame.
// Curve properties and their values: see AnimatedProperty. Eases: linear, inQuad, outQuad,
// inOutQuad, inCubic, outCubic, inOutCubic, and hold. A transition with a duration
// (seconds; 0, the default, is instant) cross-fades: see Animator.
class AnimatorController final : public DataAsset {
 public:
  struct Parameter {
    std::string name;
    int32_t id = 0;
    bool trigger = false;
    bool defaultValue = false;
  };
  struct State {
    std::string name;
    int clip = -1;  // index into clips; -1 plays nothing
    float speed = 1.0f;
  };
  struct Condition {
    int parameter = 0;
    bool value = true;
  };
  struct Transition {
    int from = -1;  // -1: any state
    int to = 0;
    std::vector<Condition> conditions;
    float exitTime = -1.0f;  // in clip lengths; negative: none
    float duration = 0.0f;   // seconds of cross-fade; 0: instant
  };

  std::vector<Parameter> parameters;
  std::vector<State> states;
  std::vector<Transition> transitions;
  std::vector<AnimationClip> clips;
  std::vector<AnimationChannel> channels;
  std::vector<AnimationCurve> curves;
  std::vector<float> keyTimes;
  std::vector<glm::vec4> keyValues;  // in the layout of AnimatedProperty
  int defaultState = 0;

  int FindParameter(int32_t id) const;
  int FindState(std::string_view name) const;
  // The curve's value at `time` seconds into its clip.
  glm::vec4 Sample(const AnimationCurve& curve, float time) const;

  // `fileName` names the file in messages ("animations/panel.json").
  static AnimatorLoadResult Parse(std::string_view text, std::string_view fileName);
  // Reads `path` (relative, under `assetsDir`; a path that leaves it is refused).
  static AnimatorLoadResult Load(const std::filesystem::path& assetsDir, std::string_view path);

  // Registers Parse as this asset's reader, so asset fields naming a controller's path load it.
  static void Describe(TypeBuilder<AnimatorController>& t);
};

}  // namespace airlift
