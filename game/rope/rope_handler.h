#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"
#include "game/rope/rope_segment_pool.h"

namespace airlift {
class ObjectTemplate;
class ParticleSolver;
class RigidBody;
class RopeActor;
class RopeBlueprint;
class RopeCursor;
class SceneObject;
class Transform;
enum class ForceMode;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Signal {
class SignalBus;
}

class Bot;
class CameraHandler;
class GameController;
class GameConfig;
class Hook;
class InputSystem;

// Owns the rope in play (the one whose free end is the handle) and the handle.
// Builds the level's first rope (from the helicopter or from the first bot),
// fastens bots: the old rope is pinned to the bot's attachment body, the handle
// put in the bot's hand and a new segment started from that bot, so that bots
// are chained; runs the hook grab and the return of the handle after a throw
// that caught nothing. Sits with GameController and InputSystem.
class RopeHandler final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  using Signals = Template::Scripts::Signal::Structs;

  static constexpr float FirstRopeLength = 1.5f;       // m, the rope while the handle is held
  static constexpr float IkRadius = 5.0f;              // m, of the handle's hand-reach sphere
  static constexpr float SettleTime = 0.25f;           // s after the first rope is shown
  static constexpr float ReattachDelay = 0.2f;         // s from centring the handle to attaching again
  static constexpr float HandleReachDistance = 2.0f;   // m from the bot before its rope is pinned
  static constexpr float HandleCentreTime = 0.12f;     // s the handle glides into the hand, at least
  static constexpr float GlideSpeed = 6.0f;            // m/s on average, a handle over a longer way
  static constexpr float HookReleaseTime = 0.5f;       // s a released hook ignores the handle
  static constexpr float ReturnedRopeLength = 1.0f;    // m after the handle is reeled back
  static constexpr float HeliDrop = 1.5f;              // m below the helicopter's anchor
  static constexpr float TearSearchDistance = 100.0f;  // m
  static constexpr float PayOutSlack = 1.0f;           // m of rope beyond the handle's distance
  static constexpr float HeldRopeSlack = 0.15f;        // m beyond the hand's distance, new segment
  static constexpr const char* HeliAnchorName = "RopeAnchor";
  static constexpr const char* RopeEndName = "RopeEnd";

  // The handle: rigid body, collider, Handle and, as its first child, the
  // hand-reach sphere.
  airlift::Ref<airlift::SceneObject> _handle;
  float ropeLength = 10.0f;  // m at each throw

  void OnInit() override;
  void OnStart() override;

  // With `fixedSize` the rope becomes `length` m; otherwise `length` is a rate
  // in percent of the rest length per second for this frame (negative
  // shortens).
  void ChangeRopeLength(float length, bool fixedSize);
  // Lets the rope out up to `length` m as the thrown handle flies away from its
  // start: never much longer than the distance to the handle, so that no coil
  // of rope piles up at the start. Ends at `length`, or when the rope is
  // fastened, reeled in or the level ends.
  void PayOutRope(float length);
  void ShowCurrentRope(bool value);
  void MakeHandleKinematic(bool value);
  void AddForceToRope(const glm::vec3& force, airlift::ForceMode mode);
  Bot* ReturnCurrentBot() const;
  airlift::RopeActor* CurrentRope() const { return _rope.Get(); }
  airlift::SceneObject* ReturnHandle() const { return _handle.Get(); }
  bool CanAttachRope() const { return _canAttachRope; }

  airlift::Routine AttachToBot(airlift::Ref<airlift::SceneObject> obj);
  float DistanceBetweenHandleAndBot(const airlift::Transform& bot) const;
  void StartAttachToHook(Hook& hook);
  void StopAttachToHookRoutine(Hook* hook);
  bool ReturnIfAttachedHook() const { return static_cast<bool>(_attachToHookRoutine); }
  airlift::Routine AttachToHook(airlift::Ref<Hook> hook);
  airlift::Routine RevertHandleToBot(bool attachedSomeone, bool attachedHook);
  void TearTest(const airlift::Transform& blade);

  static void Describe(airlift::TypeBuilder<RopeHandler>& t);

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<GameController> _gameController;
  airlift::Ref<InputSystem> _inputSystem;
  std::shared_ptr<const airlift::ObjectTemplate> _ropePrefab;

 private:
  const GameConfig* Config() const;
  airlift::Routine CreateFirstRopeFromHeli();
  airlift::Routine CreateFirstRopeFromBot();
  // Builds and assigns a blueprint from `start` to `end` (world) on `rope`.
  airlift::Routine BuildBlueprint(airlift::Ref<airlift::RopeActor> rope, glm::vec3 start, glm::vec3 end);
  void TakeRope(airlift::SceneObject* ropeObject);
  void PlaceNewPoint(airlift::RopeBlueprint& blueprint, const glm::vec3& position, float mass) const;
  void SetNewAttachmentTargetById(int id, airlift::Transform* target, bool isStatic);
  void ConnectRopeToObject(airlift::Transform& obj);
  // Seconds the handle takes to glide `way` metres into a hand.
  static float GlideTime(float way);
  // Moves `point` onto its parent's origin over `seconds`, eased at both ends.
  airlift::Routine GlideToParent(airlift::Ref<airlift::Transform> point, float seconds);
  void InitOffset();
  void TurnOnIK();
  airlift::Routine SmoothNormalizeRopeLength(airlift::Ref<airlift::RopeActor> rope);
  airlift::Routine CenterHandle(glm::vec3 targetPosition);
  airlift::Routine PayOut(airlift::Ref<airlift::RopeActor> rope, float length);
  // One frame of PayOut; false when the rope has no start to measure from. Kept out of the
  // coroutine: clang 14 at -O2 (the web build) miscompiled it there, reading the anchor's and
  // the handle's positions wrong after the first resume, so the rope was let out in one go.
  bool PayOutStep(airlift::RopeActor& rope, airlift::RopeCursor& cursor, float length);
  void StopPayOut();
  void Attach();
  // The bot's rope colliders (on it and on its bones) in phase 1.
  void MakeUntouchable(airlift::SceneObject& bot);
  airlift::RigidBody* HandleBody() const;
  void SetHandleTrigger(bool value);
  InputSystem* Input();
  airlift::Transform* HeliAnchor() const;

  void OnPlayLevel(Signals::OnPlayLevel signal);
  void OnAttachObject(Signals::OnAttachObject signal);
  void OnFinishGame(Signals::OnFinishGame signal);

  airlift::Ref<CameraHandler> _cameraHandler;
  airlift::Ref<airlift::RopeActor> _rope;
  airlift::Ref<Bot> _currentBot;
  glm::vec3 _offset{0.0f};
  float _massPerPoint = 0.1f;
  float _ropeReturnSpeed = 0.0f;
  airlift::RoutineHandle _attachToHookRoutine;
  airlift::RoutineHandle _payOutRoutine;
  airlift::Ref<airlift::RopeCursor> _ropeCursor;
  airlift::Ref<Hook> _attachedHook;
  bool _canAttachRope = false;
  float _thickness = 0.0f;  // m, of the template's blueprint; 0 keeps the new blueprint's
  RopeSegmentPool _segments;  // one segment per bot, made as the level loads
};
