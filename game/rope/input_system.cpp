/*
 * Polls keyboard and pointer each frame and turns a press, drag and release into a throw. Update
 * records where the press began and where the pointer is now; the difference feeds the arrow, the
 * spine lean and CalculateShootForce. On release Throw fixes the force, clears _canShoot and
 * leaves the rest to timed routines: Shoot, the handle's return and the spine's. RopeHandler sets
 * _canShoot again once the handle is back in a hand or below the helicopter.
 */
#include "game/rope/input_system.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/camera.h"
#include "framework/input_helper/input_normalized.h"
#include "framework/signal/signal_bus.h"
#include "game/characters/bot.h"
#include "game/feedback/haptic_handler.h"
#include "game/feedback/utils.h"
#include "game/flow/game_controller.h"
#include "game/rope/draw_trajectory.h"
#include "game/rope/rope_handler.h"

static const airlift::TypeRegistration<InputSystem> registration("InputSystem");

void InputSystem::Describe(airlift::TypeBuilder<InputSystem>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_handleRigidbody", &InputSystem::_handleRigidbody);
  t.Field("_shootForce", &InputSystem::_shootForce);
  t.In("_signalBus", &InputSystem::_signalBus);
  t.In("_drawer", &InputSystem::_drawer);
  t.Get("_ropeHandler", &InputSystem::_ropeHandler);
  t.Get("_gameController", &InputSystem::_gameController);
}

void InputSystem::OnStart() {
  _camera = airlift::Camera::Main(*GetScene());
  if (_gameController) _maxInputLength = _gameController->ReturnConfig().MaxInputLength;
  if (_ropeHandler) _ropeLength = _ropeHandler->ropeLength;
  if (_signalBus) _signalBus->Sub<Signals::OnFinishGame>(*this, &InputSystem::OnFinishGame);
}

void InputSystem::Restart() {
  airlift::SceneManager& scenes = GetEngine()->Scenes();
  const int index = scenes.ActiveSceneIndex();
  if (index >= 0) {
    scenes.LoadScene(index);
  } else if (!GetScene()->Path().empty()) {
    // A level opened from its file rather than from the build list.
    scenes.LoadScene(GetScene()->Path());
  }
}

void InputSystem::Update() {
  airlift::Engine* engine = GetEngine();
  const airlift::Input* input = engine ? engine->FindService<airlift::Input>() : nullptr;
  if (!input) return;
  if (input->GetKeyDown(airlift::Key::R)) {
    Restart();
    return;
  }
  if (!_gameController || !_gameController->ReturnIfCanShoot()) {
    // A hold that began before shooting was allowed aims nothing when it is
    // released.
    _pressSeen = false;
    return;
  }

  const glm::vec2 pointer = input->MousePosition();
  if (input->GetMouseButtonDown(0)) {
    _initialMousePosition = glm::vec3(pointer, 0.0f);
    _currentMousePosition = _initialMousePosition;
    _pressSeen = true;
    if (!_wasFirstShoot) {
      _wasFirstShoot = true;
      if (_signalBus) _signalBus->Fire(Signals::OnFinishedTutorial{});
    }
    // _wasSecondShoot is set further down, on a release, so the press that fires the first
    // tutorial signal can never fire the third as well; that takes a later press.
    if (!_wasThirdshoot && _wasSecondShoot) {
      _wasThirdshoot = true;
      if (_signalBus) _signalBus->Fire(Signals::OnFinishedTutorial_3{});
    }
  }
  const bool released = input->GetMouseButtonUp(0);
  if (released && _wasFirstShoot && !_wasSecondShoot) {
    if (_signalBus) _signalBus->Fire(Signals::OnFinishedTutorial_2{});
    _wasSecondShoot = true;
  }

  if (input->GetMouseButton(0) && _pressSeen && _canShoot) {
    _currentMousePosition = glm::vec3(pointer, 0.0f);
    const glm::vec3 drag = Drag();
    const float length = glm::length(drag);
    // Without a Screen service the drag is normalized against 540 x 960.
    const glm::ivec2 screen =
        engine->FindService<airlift::Screen>() ? engine->FindService<airlift::Screen>()->size : glm::ivec2(540, 960);
    const glm::vec2 normalized = Template::Scripts::InputHelper::InputNormalized::Normalize(glm::vec2(drag), screen);
    if (_drawer && _ropeHandler) {
      glm::vec3 from(0.0f);
      if (airlift::SceneObject* handle = _ropeHandler->ReturnHandle(); handle && _camera) {
        from = _camera->WorldToScreenPoint(handle->GetTransform().Position());
      }
      // The arrow points against the drag and its direction has length ArrowDirectionScale however
      // long the drag is. A press without movement has length 0 and gets a zero direction instead
      // of a division by zero.
      const glm::vec3 direction = length > 0.0f ? -(drag / length * ArrowDirectionScale) : glm::vec3(0.0f);
      _drawer->DrawArrow(from, direction, std::min(length, _maxInputLength), _maxInputLength);
    }
    if (Bot* bot = _ropeHandler ? _ropeHandler->ReturnCurrentBot() : nullptr) {
      // Both axes add up, and the sign depends on which way the bot faces along x. A normalized
      // drag of (0.5, 0.25) gives 6 + 3 = 9 degrees, or -9 for a bot whose forward x is positive.
      const float side = bot->GetTransform().Forward().x > 0.0f ? -1.0f : 1.0f;
      bot->RotateSpine((normalized.x * SpineLean + normalized.y * SpineLean) * side);
    }
  }

  if (released && _pressSeen) {
    // Cleared even when no throw is allowed, so that a hold which ends while the handle is away is
    // spent.
    _pressSeen = false;
    if (_canShoot) {
      // The hold branch need not run in the frame of the release, so the final pointer position is
      // read here, before Throw measures the drag.
      _currentMousePosition = glm::vec3(pointer, 0.0f);
      Throw();
    }
  }
}

void InputSystem::Throw() {
  if (!_ropeHandler || !_gameController) return;
  const airlift::Ref<Bot> bot(_ropeHandler->ReturnCurrentBot());
  _ropeHandler->PayOutRope(_ropeLength);
  if (_drawer) _drawer->DisableAllParts();
  // Computed now and captured by value: a new press during ShootDelay would move the drag's start.
  const glm::vec3 force = CalculateShootForce();
  // The handle is still held until Shoot: no second throw may start meanwhile.
  _canShoot = false;
  airlift::Ref<InputSystem> self(this);
  StartRoutine(Utils::WaitForSeconds(ShootDelay, [self, force] {
    if (self) self->Shoot(force);
  }));
  // The rope count before the throw is compared with the count after the wait. A difference means
  // a rope was fastened meanwhile, and RevertHandleToBot then returns without reeling in.
  const int ropes = _gameController->ReturnNumberOfRopes();
  StartRoutine(Utils::WaitForSeconds(_gameController->ReturnConfig().TimeToWaitBeforeRevertHandle, [self, ropes] {
    if (!self || !self->_ropeHandler || !self->_gameController) return;
    const bool attachedSomeone = self->_gameController->ReturnNumberOfRopes() != ropes;
    self->_revertBallRoutine = self->StartRoutine(
        self->_ropeHandler->RevertHandleToBot(attachedSomeone, self->_ropeHandler->ReturnIfAttachedHook()));
  }));
  if (bot) {
    bot->Push(-1.0f);
    StartRoutine(Utils::WaitForSeconds(SpineReturnDelay, [bot] {
      if (bot) bot->ReturnSpineToInitialRotation();
    }));
  }
  HapticHandler::SmallHaptic(GetEngine());
}

glm::vec3 InputSystem::CalculateShootForce() const {
  const glm::vec3 drag = Drag();
  glm::vec3 force = drag * _shootForce;
  const float length = glm::length(drag);
  // Scales the vector as a whole, so its direction stays. With _shootForce 2 and a limit of 200, a
  // drag of (300, 400) is 500 long: (600, 800) is divided by 2.5 and gives (240, 320).
  if (_maxInputLength > 0.0f && length > _maxInputLength) force /= length / _maxInputLength;
  force.z = 0.0f;
  return force;
}

void InputSystem::Shoot(const glm::vec3& force) {
  if (_ropeHandler) {
    _ropeHandler->ShowCurrentRope(true);
    // Must come before the force is added, since a kinematic body does not respond to forces.
    _ropeHandler->MakeHandleKinematic(false);
    // A flying handle belongs to no hand: the arm's reach would otherwise carry
    // it along.
    if (airlift::SceneObject* handle = _ropeHandler->ReturnHandle()) handle->SetParent(nullptr, true);
  }
  if (_handleRigidbody) {
    _handleRigidbody->AddForce(force, airlift::ForceMode::Force);
    // Each particle gets the velocity the force gives the handle in its physics
    // step, in the same step, so that the rope flies with its handle whatever
    // it weighs (the same force would send light particles far ahead and heavy
    // ones nowhere, and an earlier push would have the rope slowed by its
    // pinned start before the handle even moves).
    const float mass = _handleRigidbody->mass > 0.0f ? _handleRigidbody->mass : 1.0f;
    if (_ropeHandler) {
      // Force times step over mass is the speed gained in one step: 100 N for 0.02 s on 2 kg gives
      // 1 m/s.
      _ropeHandler->AddForceToRope(force * (GetEngine()->GetTime().FixedDeltaTime() / mass),
                                   airlift::ForceMode::VelocityChange);
    }
  }
  _canShoot = false;
}

void InputSystem::OnFinishGame(Signals::OnFinishGame) {
  // A return still reeling in would go on shortening the rope after the level has ended.
  if (_revertBallRoutine) StopRoutine(_revertBallRoutine);
  _revertBallRoutine = {};
}
