/*
 * OnStart gathers one body per direct child and makes it kinematic; the finish signal starts a
 * delay, after which Release hands the same bodies back to the physics. The list built at the
 * start is the link between the two, so children added later are neither frozen nor dropped.
 */
#include "game/level_objects/scene_destroy.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "framework/signal/signal_bus.h"
#include "game/feedback/haptic_handler.h"
#include "game/feedback/utils.h"
#include "game/flow/game_controller.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<SceneDestroy> registration("SceneDestroy");

void SceneDestroy::Describe(airlift::TypeBuilder<SceneDestroy>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signalBus", &SceneDestroy::_signalBus);
  t.In("_gameController", &SceneDestroy::_gameController);
  t.Field("_objectsDrag", &SceneDestroy::_objectsDrag);
}

void SceneDestroy::OnStart() {
  // Without a config both values stay at their zero defaults: no delay is asked for, and the
  // masses are left alone below.
  if (Tuning::HasConfig(_gameController)) {
    _timeToWaitBeforeExplosion = Tuning::TimeToWaitBeforeExplosion(_gameController);
    _objectsMass = Tuning::SceneObjectsMass(_gameController);
  }
  _objectsToExplode.clear();
  for (const auto& child : Owner().Children()) {
    auto* body = child->GetComponent<airlift::RigidBody>();
    // A child without a body gets one here, since only a body can be frozen now and dropped later.
    if (!body) body = &child->AddComponent<airlift::RigidBody>();
    // A body's mass must stay positive; without tuning each piece keeps its own.
    if (_objectsMass > 0.0f) body->mass = _objectsMass;
    _objectsToExplode.emplace_back(body);
  }
  for (const auto& body : _objectsToExplode) {
    body->useGravity = false;
    body->isKinematic = true;
  }
  if (_signalBus) _signalBus->Sub<Structs::OnFinishGame>(*this, &SceneDestroy::OnFinishGame);
}

void SceneDestroy::OnFinishGame(Structs::OnFinishGame) {
  GetScene()->ForEachObjectOfType<airlift::Collider>([](airlift::Collider& collider) { collider.material = nullptr; });
  airlift::Ref<SceneDestroy> self(this);
  StartRoutine(Utils::WaitForSeconds(_timeToWaitBeforeExplosion, [self] {
    if (self) self->Release();
  }));
}

void SceneDestroy::Release() {
  for (const auto& body : _objectsToExplode) {
    // Pieces can be destroyed during play, hence the test on each reference. Drag is set on all of
    // them before the first is freed, so none starts to fall while another still has its old
    // value.
    if (body) body->drag = _objectsDrag;
  }
  for (const auto& body : _objectsToExplode) {
    if (!body) continue;
    body->useGravity = true;
    body->isKinematic = false;
    // A sleeping body is not simulated, so without this call a piece could stay hanging after its
    // flags change.
    body->WakeUp();
  }
  StartRoutine(HapticHandler::LongHaptic(GetEngine()));
}
