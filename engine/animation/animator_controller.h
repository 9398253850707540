#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflect/data_asset.h"

namespace airlift {

template <class C>
class TypeBuilder;

class AnimatorController;

// The id of a parameter name (32-bit FNV-1a), for callers that look parameters up often.
int32_t AnimatorHash(std::string_view name);

// What an animation curve drives on its target object.
enum class AnimatedProperty : uint8_t {
  LocalPosition,  // "position": [x, y, z]
  LocalScale,     // "scale": [x, y, z]
  Color,          // "color": "#rrggbb", "#rrggbbaa" or [r, g, b, a], on a Tintable component
  Alpha,          // "alpha": a number, on a Fadable component (else a Tintable's colour alpha)
  Active,         // "active": true or false; holds each key until the next
};

// One property of one object (the animator's own, or a child by path) over keyframes, linear
// between keys. Keys live in the controller's keyTimes and keyValues, firstKey onwards.
struct AnimationCurve {
  std::string target;  // child path below the animator's object; empty for the object itself
  AnimatedProperty property = AnimatedProperty::Alpha;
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
//                                          "keys": [[0, 0], [0.25, 1]] } ],
//                            "events": [ { "time": 0.25, "method": "OnShown" } ] } },
//     "states": [ { "name": "Hidden", "clip": { ...inline clip... } },
//                 { "name": "Shown", "clip": "FadeIn", "speed": 1 } ],
//     "transitions": [ { "from": "Hidden", "to": "Shown", "when": { "Show": true } },
//                      { "from": "*", "to": "Hidden", "when": { "Pulse": true },
//                        "exitTime": 1 } ] }
// A transition fires when every condition holds (a trigger is tested as true and consumed)
// and, with exitTime, once the state has played that many lengths of its clip. "*" is any
// state other than the target. Transitions are tried in file order, one per frame.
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
  };

  std::vector<Parameter> parameters;
  std::vector<State> states;
  std::vector<Transition> transitions;
  std::vector<AnimationClip> clips;
  std::vector<AnimationCurve> curves;
  std::vector<float> keyTimes;
  std::vector<glm::vec4> keyValues;  // x for alpha and active (0 or 1), xyz, or rgba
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
