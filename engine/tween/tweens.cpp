/*
 * Turns a call such as "move this transform" into a TweenSetup and starts it on the TweenManager
 * of the target's scene. Component tweens go through StartOn, which finds the scene; Value is
 * given its scene and fills the setup itself. The kind of component is checked before a colour or
 * alpha tween starts. Refused requests log an error and return an empty handle.
 */
#include "engine/tween/tweens.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/tintable.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_manager.h"

namespace airlift {
namespace {

Tween StartOn(Component& target, TweenProperty property, float seconds, const glm::vec4& to,
              const glm::quat& toRotation = {1.0f, 0.0f, 0.0f, 0.0f}) {
  Scene* scene = target.GetScene();
  if (!scene) {
    Log::Error(target.Name() + ": tween on an object outside any scene");
    return {};
  }
  TweenManager::TweenSetup setup;
  setup.property = property;
  setup.target = &target;
  setup.duration = seconds;
  setup.to = to;
  setup.toRotation = toRotation;
  // Service makes the manager on a scene's first tween; Kill uses FindService so that stopping
  // tweens never makes one.
  return scene->Service<TweenManager>().Start(std::move(setup));
}

}  // namespace

TweenManager& Tweens::Of(Scene& scene) { return scene.Service<TweenManager>(); }

Tween Tweens::Move(Transform& transform, const glm::vec3& worldPosition, float seconds) {
  return StartOn(transform, TweenProperty::Position, seconds, glm::vec4(worldPosition, 0.0f));
}

Tween Tweens::MoveLocal(Transform& transform, const glm::vec3& localPosition, float seconds) {
  return StartOn(transform, TweenProperty::LocalPosition, seconds, glm::vec4(localPosition, 0.0f));
}

Tween Tweens::Rotate(Transform& transform, const glm::quat& worldRotation, float seconds) {
  // The end value travels in toRotation; the zero vector just fills the slot that rotations do not
  // read.
  return StartOn(transform, TweenProperty::Rotation, seconds, glm::vec4(0.0f), worldRotation);
}

Tween Tweens::RotateEuler(Transform& transform, const glm::vec3& worldDegrees, float seconds) {
  // The angles become a quaternion first, so whole turns are lost: from no rotation, 270 degrees
  // about one axis runs as 90 degrees the other way.
  return Rotate(transform, QuatFromEuler(worldDegrees), seconds);
}

Tween Tweens::RotateLocal(Transform& transform, const glm::quat& localRotation, float seconds) {
  return StartOn(transform, TweenProperty::LocalRotation, seconds, glm::vec4(0.0f), localRotation);
}

Tween Tweens::Scale(Transform& transform, const glm::vec3& localScale, float seconds) {
  return StartOn(transform, TweenProperty::LocalScale, seconds, glm::vec4(localScale, 0.0f));
}

Tween Tweens::Scale(Transform& transform, float uniformScale, float seconds) {
  return Scale(transform, glm::vec3(uniformScale), seconds);
}

Tween Tweens::Tint(Component& component, const Color& color, float seconds) {
  if (!dynamic_cast<Tintable*>(&component)) {
    Log::Error(component.Name() + ": colour tween on a component without a colour");
    return {};
  }
  return StartOn(component, TweenProperty::Color, seconds, glm::vec4(color.r, color.g, color.b, color.a));
}

Tween Tweens::Fade(Component& component, float alpha, float seconds) {
  // Fadable is asked first, so a component that is both Fadable and Tintable has its own alpha
  // driven and its colour left alone. Either way the end value goes in x, even for ColorAlpha:
  // fading to 0.25 passes (0.25, 0, 0, 0).
  if (dynamic_cast<Fadable*>(&component)) {
    return StartOn(component, TweenProperty::Alpha, seconds, glm::vec4(alpha, 0.0f, 0.0f, 0.0f));
  }
  if (dynamic_cast<Tintable*>(&component)) {
    return StartOn(component, TweenProperty::ColorAlpha, seconds, glm::vec4(alpha, 0.0f, 0.0f, 0.0f));
  }
  Log::Error(component.Name() + ": alpha tween on a component without an alpha or a colour");
  return {};
}

Tween Tweens::Value(Scene& scene, float from, float to, float seconds, std::function<void(float)> setter) {
  // No target is set, so no object's destruction ends this tween through the setup; whatever the
  // setter captures must outlive it.
  TweenManager::TweenSetup setup;
  setup.property = TweenProperty::Value;
  setup.duration = seconds;
  setup.from = glm::vec4(from, 0.0f, 0.0f, 0.0f);
  setup.to = glm::vec4(to, 0.0f, 0.0f, 0.0f);
  setup.setter = std::move(setter);
  return scene.Service<TweenManager>().Start(std::move(setup));
}

int Tweens::Kill(Component& target, bool complete) {
  Scene* scene = target.GetScene();
  if (!scene) return 0;
  TweenManager* manager = scene->FindService<TweenManager>();
  return manager ? manager->Kill(target, complete) : 0;
}

}  // namespace airlift
