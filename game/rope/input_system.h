#pragma once

#include <glm/vec3.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"

namespace airlift {
class Camera;
class RigidBody;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Signal {
class SignalBus;
}

class DrawTrajectory;
class GameController;
class RopeHandler;

// Turns one drag on the screen into one throw of the handle: while the pointer
// is held it draws the aim arrow and leans the current bot's spine; on release
// it sets the rope to its throw length, pushes the rope and, a moment later,
// the handle with a force that grows with the drag up to MaxInputLength pixels,
// and schedules the handle's return in case the throw fastens nothing. Also
// fires the tutorial's three signals and restarts the level on key R.
class InputSystem final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  using Signals = Template::Scripts::Signal::Structs;

  static constexpr float ShootDelay = 0.01f;  // s from the rope's push to the handle's
  static constexpr float ArrowDirectionScale = 90.0f;
  static constexpr float SpineLean = 12.0f;        // degrees per screen of drag, per axis
  static constexpr float SpineReturnDelay = 0.5f;  // s

  // Shot permission: true while the handle is held and a throw may be aimed and
  // released.
  bool CanShoot() const { return _canShoot; }
  void SetCanShoot(bool value) { _canShoot = value; }

  void OnInit() override {}
  void OnStart() override;
  void Update() override;

  // The force of the current drag: drag (px) x _shootForce, the drag clamped to
  // MaxInputLength pixels without turning it. Screen x and y are world x and y.
  glm::vec3 CalculateShootForce() const;
  void Shoot(const glm::vec3& force);
  // Whether a press was seen that the current hold belongs to.
  bool IsAiming() const { return _pressSeen; }

  static void Describe(airlift::TypeBuilder<InputSystem>& t);

  airlift::Ref<airlift::RigidBody> _handleRigidbody;
  float _shootForce = 0.0f;  // N per pixel of drag
  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<DrawTrajectory> _drawer;
  airlift::Ref<RopeHandler> _ropeHandler;
  airlift::Ref<GameController> _gameController;

 private:
  void OnFinishGame(Signals::OnFinishGame signal);
  void Restart();
  void Throw();
  glm::vec3 Drag() const { return _currentMousePosition - _initialMousePosition; }

  airlift::Ref<airlift::Camera> _camera;
  float _ropeLength = 10.0f;
  float _maxInputLength = 0.0f;
  bool _wasFirstShoot = false;
  bool _wasSecondShoot = false;
  bool _wasThirdshoot = false;
  bool _canShoot = true;
  bool _pressSeen = false;
  airlift::RoutineHandle _revertBallRoutine;
  glm::vec3 _initialMousePosition{0.0f};
  glm::vec3 _currentMousePosition{0.0f};
};
