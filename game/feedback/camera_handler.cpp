/*
 * Moves and turns the camera in two independent ways. `MoveToBot` starts a height tween whenever
 * it is called, while the end-of-level signal starts a delay that sets `_canFollow`, after which
 * `FixedUpdate` turns the view towards `_target`. Both act on the transform found in `OnInit`.
 */
#include "game/feedback/camera_handler.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/camera.h"
#include "engine/tween/tweens.h"
#include "framework/signal/signal_bus.h"
#include "game/feedback/nlerp.h"
#include "game/feedback/utils.h"
#include "game/flow/game_controller.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<CameraHandler> registration("CameraHandler");

void CameraHandler::Describe(airlift::TypeBuilder<CameraHandler>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signalBus", &CameraHandler::_signalBus);
  t.In("_gameController", &CameraHandler::_gameController);
  t.Field("_followSpeed", &CameraHandler::_followSpeed);
  t.Field("_target", &CameraHandler::_target);
}

void CameraHandler::OnInit() {
  _camera = airlift::Ref<airlift::Camera>(Owner().GetComponent<airlift::Camera>());
  // Left null when the object has no camera; `MoveToBot` and `FixedUpdate` then use this object's
  // own transform.
  _cameraTransform = airlift::Ref<airlift::Transform>(_camera ? &_camera->GetTransform() : nullptr);
}

void CameraHandler::OnStart() {
  if (_signalBus) _signalBus->Sub<Structs::OnFinishGame>(*this, &CameraHandler::OnFinishGame);
}

void CameraHandler::MoveToBot(airlift::Transform& bot) {
  airlift::Transform& moved = _cameraTransform ? *_cameraTransform : GetTransform();
  glm::vec3 p = moved.Position();
  // The bot's height is read once here, so the tween does not follow a bot that moves later.
  p.y = bot.Position().y;
  airlift::Tweens::Move(moved, p, 1.0f).SetEase(airlift::Ease::Linear);
}

void CameraHandler::OnFinishGame(Structs::OnFinishGame) {
  airlift::Ref<CameraHandler> self(this);
  StartRoutine(Utils::WaitForSeconds(Tuning::TimeToWaitBeforeExplosion(_gameController), [self] {
    if (self) self->_canFollow = true;
  }));
}

void CameraHandler::FixedUpdate() {
  if (!_canFollow || !_target) return;
  airlift::Transform& moved = _cameraTransform ? *_cameraTransform : GetTransform();
  const glm::vec3 from = moved.Position();
  const glm::vec3 to = _target->Position();
  const glm::vec3 forward = to - from;
  // A target within about 1e-6 of the camera gives no direction, and normalising a zero vector
  // would put NaN in the rotation.
  if (glm::dot(forward, forward) < 1e-12f) return;
  // The camera looks along its -z; quatLookAt builds exactly that frame.
  const glm::quat look = glm::quatLookAt(glm::normalize(forward), glm::vec3(0, 1, 0));
  // Each step covers a share of the remaining turn, so it slows as it nears the target: at 0.05,
  // about 14 steps halve what is left.
  moved.SetRotation(Nlerp(moved.Rotation(), look, std::clamp(_followSpeed, 0.0f, 1.0f)));
}
