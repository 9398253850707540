#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"
#include "game/flow/tuning.h"

namespace airlift {
class Camera;
class Transform;
template <class C>
class TypeBuilder;
}  // namespace airlift
namespace Template::Scripts::Signal {
class SignalBus;
}

// The gameplay camera: glides to the height of a fastened bot, and after the explosion delay
// that follows the end of the level keeps turning towards `_target` once per physics step.
class CameraHandler final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  // Tweens the camera's height to the bot's over 1 s, linearly; x and z stay.
  void MoveToBot(airlift::Transform& bot);

  bool IsFollowing() const { return _canFollow; }

  void OnInit() override;
  void OnStart() override;
  void FixedUpdate() override;

  static void Describe(airlift::TypeBuilder<CameraHandler>& t);

 private:
  void OnFinishGame(Template::Scripts::Signal::Structs::OnFinishGame obj);

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  GameControllerRef _gameController;
  float _followSpeed = 0.05f;  // interpolation factor per physics step, not scaled by the step
  airlift::Ref<airlift::Transform> _target;
  airlift::Ref<airlift::Camera> _camera;
  airlift::Ref<airlift::Transform> _cameraTransform;
  bool _canFollow = false;
};
