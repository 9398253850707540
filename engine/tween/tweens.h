#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/color.h"
#include "engine/tween/tween.h"

namespace airlift {

class Component;
class Object;
class Scene;
class Transform;
class TweenManager;

// Starting tweens. Each runs in the scene of its target (durations in seconds, default ease
// OutQuad, scaled time unless SetRealtime) and reads its start value when it begins, after
// any delay. A tween whose target is destroyed ends quietly, without its completion. A target
// outside any running scene, or a component of the wrong kind, logs an error and gives an
// empty handle.
class Tweens {
 public:
  static Tween Move(Transform& transform, const glm::vec3& worldPosition, float seconds);
  static Tween MoveLocal(Transform& transform, const glm::vec3& localPosition, float seconds);
  // Rotations take the shortest way.
  static Tween Rotate(Transform& transform, const glm::quat& worldRotation, float seconds);
  static Tween RotateEuler(Transform& transform, const glm::vec3& worldDegrees, float seconds);
  static Tween RotateLocal(Transform& transform, const glm::quat& localRotation, float seconds);
  static Tween Scale(Transform& transform, const glm::vec3& localScale, float seconds);
  static Tween Scale(Transform& transform, float uniformScale, float seconds);
  // `component` implements Tintable.
  static Tween Tint(Component& component, const Color& color, float seconds);
  // `component` implements Fadable, or else Tintable (then the colour's alpha is tweened).
  static Tween Fade(Component& component, float alpha, float seconds);
  // Any float: `setter` receives the eased value between `from` and `to` each frame.
  static Tween Value(Scene& scene, float from, float to, float seconds, std::function<void(float)> setter);

  // Kills every tween of `target` in its scene; returns how many.
  static int Kill(Component& target, bool complete = false);

  static TweenManager& Of(Scene& scene);
};

}  // namespace airlift
