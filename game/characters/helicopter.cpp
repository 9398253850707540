#include "game/characters/helicopter.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "engine/tween/tweens.h"
#include "framework/signal/signal_bus.h"
#include "game/feedback/utils.h"
#include "game/flow/game_controller.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<Helicopter> registration("Helicopter");

void Helicopter::Describe(airlift::TypeBuilder<Helicopter>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signalBus", &Helicopter::_signalBus);
  t.In("_gameController", &Helicopter::_gameController);
  t.Field("_flyDirection", &Helicopter::_flyDirection);
  t.Field("_maximumBlend", &Helicopter::_maximumBlend);
  t.Field("_finalRotation", &Helicopter::_finalRotation);
  t.Field("_rotationTime", &Helicopter::_rotationTime);
  t.Field("_accelerationSpeed", &Helicopter::_accelerationSpeed);
}

void Helicopter::OnInit() {
  _initialPosition = GetTransform().Position();
  if (_signalBus) _signalBus->Sub<Structs::OnFinishGame>(*this, &Helicopter::OnFinishGame);
}

void Helicopter::OnStart() {
  airlift::Ref<Helicopter> self(this);
  StartRoutine(Utils::WaitForSeconds(StartDelay, [self] {
    if (!self) return;
    self->_heli = airlift::Ref<airlift::SceneObject>(self->GetScene()->FindWithTag(HeliTag));
    self->StartRoutine(self->Bobbing());
  }));
}

airlift::Routine Helicopter::Bobbing() {
  airlift::Random& random = GetEngine()->GetRandom();
  while (!_canFly) {
    const float x = random.Range(-_maximumBlend.x, _maximumBlend.x);
    const float y = random.Range(-_maximumBlend.y, _maximumBlend.y);
    const float z = random.Range(-_maximumBlend.z, _maximumBlend.z);
    if (_heli) {
      _bob = airlift::Tweens::Move(_heli->GetTransform(), _initialPosition + glm::vec3(x, y, z), BobStep)
                 .SetEase(airlift::Ease::Linear);
    }
    co_await airlift::WaitSeconds{BobStep};
  }
}

void Helicopter::OnFinishGame(Structs::OnFinishGame) {
  airlift::Tweens::Rotate(GetTransform(), airlift::QuatFromEuler(_finalRotation), _rotationTime)
      .SetEase(airlift::Ease::InOutCubic);
  airlift::Ref<Helicopter> self(this);
  StartRoutine(Utils::WaitForSeconds(DepartureDelay, [self] {
    if (!self || self->_canFly) return;
    self->_canFly = true;
    // The last bobbing tween aims at a point near the start; left running it would hold the
    // body back while the helicopter leaves.
    self->_bob.Kill();
    self->StartRoutine(self->SpeedRamp());
  }));
}

airlift::Routine Helicopter::SpeedRamp() {
  const float target = Tuning::HeliSpeed(_gameController);
  while (_flySpeed < target) {
    _flySpeed += GetEngine()->GetTime().DeltaTime() * _accelerationSpeed;
    co_await airlift::NextFrame{};
  }
}

void Helicopter::FixedUpdate() {
  if (_canFly) {
    airlift::Transform& t = GetTransform();
    t.SetPosition(t.Position() + _flyDirection * _flySpeed * GetEngine()->GetTime().FixedDeltaTime());
  }
  // The flight, the bob and the turn all write Transforms, which would teleport the kinematic
  // body and leave what hangs on its joints and ropes to catch up. Gliding it to the written
  // pose over the step gives it the velocity that takes, so the chain is carried along.
  if (_heli) {
    if (auto* body = _heli->GetComponent<airlift::RigidBody>(); body && body->isKinematic) {
      const airlift::Transform& bodyTransform = _heli->GetTransform();
      body->MovePosition(bodyTransform.Position());
      body->MoveRotation(bodyTransform.Rotation());
    }
  }
}
