/*
 * Runs the rope through a level: which segment is current, what its two ends are attached to and
 * where the handle goes. OnStart prepares the segments and starts the first rope, from a bot or
 * from the helicopter. A thrown rope that touches a bot runs AttachToBot, which fastens the old
 * segment there and makes the next one; a hook or a throw that fastens nothing leads to
 * RevertHandleToBot, which reels the handle in. These routines span frames and share _rope,
 * _currentBot and _canAttachRope, so they test what they use again after waiting.
 */
#include "game/rope/rope_handler.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/assets/object_template.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/fixed_step_updater.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "engine/rope/rope_cursor.h"
#include "engine/rope/rope_path.h"
#include "engine/rope/rope_renderer.h"
#include "framework/signal/signal_bus.h"
#include "game/characters/attachable_object.h"
#include "game/characters/bot.h"
#include "game/characters/helicopter.h"
#include "game/feedback/camera_handler.h"
#include "game/feedback/haptic_handler.h"
#include "game/feedback/utils.h"
#include "game/flow/game_controller.h"
#include "game/flow/rope_ends.h"
#include "game/rope/hook.h"
#include "game/rope/input_system.h"
#include "game/rope/rope_utils.h"

static const airlift::TypeRegistration<RopeHandler> registration("RopeHandler");

void RopeHandler::Describe(airlift::TypeBuilder<RopeHandler>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_handle", &RopeHandler::_handle);
  t.Field("ropeLength", &RopeHandler::ropeLength);
  t.In("_signalBus", &RopeHandler::_signalBus);
  t.Get("_gameController", &RopeHandler::_gameController);
  t.Get("_inputSystem", &RopeHandler::_inputSystem);
  t.Field("_ropePrefab", &RopeHandler::_ropePrefab);
}

namespace {

// Glides a kinematic handle to `target` (world) over `seconds`, so that neither
// the handle nor the rope end on it jumps. Gives up as soon as the handle is
// thrown (no longer kinematic).
airlift::Routine GlideHandle(airlift::Ref<airlift::SceneObject> handle, glm::vec3 target, float seconds) {
  if (!handle) co_return;
  const glm::vec3 from = handle->GetTransform().Position();
  const airlift::Transform* parent = handle->GetTransform().Parent();
  // Held in a hand, the target moves with the hand: follow it in the hand's
  // space.
  const glm::vec3 localTarget = parent ? parent->InverseTransformPoint(target) : target;
  // Start and target are fixed once, in the space of the parent the handle has now; a caller that
  // wants the glide to follow a hand must parent the handle first.
  const glm::vec3 localFrom = parent ? parent->InverseTransformPoint(from) : from;
  float t = 0.0f;
  while (handle) {
    auto* body = handle->GetComponent<airlift::RigidBody>();
    if (body && !body->isKinematic) co_return;
    // Clamped to 1, so the last frame lands on the target however long it was. A duration of zero
    // or less gets there in the first pass.
    t = seconds > 0.0f ? std::min(1.0f, t + handle->GetScene()->GetEngine().GetTime().DeltaTime() / seconds) : 1.0f;
    // Smoothstep: no jolt at either end.
    const float s = t * t * (3.0f - 2.0f * t);
    // At t = 0.25 the share s is 0.0625 x 2.5 = 0.156, at 0.5 it is 0.5, and at 1 exactly 1.
    const glm::vec3 local = localFrom + (localTarget - localFrom) * s;
    airlift::Transform* p = handle->GetTransform().Parent();
    // Turned back into world space each frame, through the parent's current pose, so that a
    // swinging hand carries the glide along.
    handle->GetTransform().SetPosition(p ? p->TransformPoint(local) : local);
    if (t >= 1.0f) co_return;
    co_await airlift::NextFrame{};
  }
}

}  // namespace

const GameConfig* RopeHandler::Config() const { return _gameController ? &_gameController->ReturnConfig() : nullptr; }

InputSystem* RopeHandler::Input() {
  // Looked up on the own object when injection has not filled it in; the result may still be null,
  // so callers test it.
  if (!_inputSystem) _inputSystem = Owner().GetComponent<InputSystem>();
  return _inputSystem.Get();
}

airlift::RigidBody* RopeHandler::HandleBody() const {
  return _handle ? _handle->GetComponent<airlift::RigidBody>() : nullptr;
}

void RopeHandler::SetHandleTrigger(bool value) {
  if (!_handle) return;
  // Changes the collider on the handle's own object only; the sphere on its first child is left
  // alone.
  if (auto* collider = _handle->GetComponent<airlift::Collider>()) collider->isTrigger = value;
}

Bot* RopeHandler::ReturnCurrentBot() const { return _currentBot.Get(); }

// --- Set-up
// ---------------------------------------------------------------------------------

void RopeHandler::OnInit() {
  if (_signalBus) {
    _signalBus->Sub<Signals::OnPlayLevel>(*this, &RopeHandler::OnPlayLevel);
    _signalBus->Sub<Signals::OnAttachObject>(*this, &RopeHandler::OnAttachObject);
    _signalBus->Sub<Signals::OnFinishGame>(*this, &RopeHandler::OnFinishGame);
  }
  airlift::Scene* scene = GetScene();
  if (auto* physics = scene->FindService<airlift::Physics>()) physics->autoSimulation = false;
  // With automatic stepping off, the updater steps ropes and bodies together; a
  // scene that forgot one would freeze.
  if (!scene->FindObjectOfType<airlift::FixedStepUpdater>()) Owner().AddComponent<airlift::FixedStepUpdater>();
}

void RopeHandler::OnStart() {
  // Without a handle nothing below runs, and the level gets no rope.
  if (!_handle) return;
  // Stays off until the first throw, when MakeHandleKinematic(false) turns it on.
  if (auto* body = HandleBody()) body->useGravity = false;
  if (const GameConfig* config = Config()) {
    _massPerPoint = config->MassPerPoint;
    _ropeReturnSpeed = config->RopeReturnSpeed;
  }
  _cameraHandler = GetScene()->FindObjectOfType<CameraHandler>();
  if (!_ropePrefab) {
    airlift::Log::Error(Owner().PathName() + ": RopeHandler: no _ropePrefab; the level has no rope");
    return;
  }
  // Segments get blueprints of their own, so the prefab's thickness is kept here for
  // BuildBlueprint to apply. Without a prefab blueprint _thickness is not touched.
  if (const auto* actor = _ropePrefab->Root().GetComponent<airlift::RopeActor>(); actor && actor->blueprint) {
    _thickness = actor->blueprint->thickness;
  }
  // Each fastening takes its segment from here, and finds room for it in the scene, so that
  // play allocates nothing: the hand takes the handle, the attachment body the old rope's pin.
  airlift::Scene& scene = *GetScene();
  const std::vector<Bot*> bots = scene.FindObjectsOfType<Bot>();
  if (const auto* solver = scene.FindObjectOfType<airlift::ParticleSolver>()) {
    const int segments = static_cast<int>(bots.size());
    _segments.Fill(solver->Owner(), *_ropePrefab, segments);
    // Room for the solvers already in the scene, one for each bot and one more: with one solver
    // and four bots, 1 + 4 + 1 = 6.
    const int solvers = static_cast<int>(airlift::ParticleSolver::InScene(scene).size()) + segments + 1;
    airlift::ParticleSolver::ReserveInScene(scene, solvers);
  }
  for (Bot* bot : bots) {
    if (airlift::Transform* hand = bot->ReturnHand()) hand->Owner().ReserveChildren(1);
    if (auto* body = bot->ReturnAttachableObject()) body->Owner().ReserveChildren(1);
  }
  if (airlift::Transform* anchor = HeliAnchor()) anchor->Owner().ReserveChildren(1);
  const bool fromHeli = _gameController && _gameController->CreateRopeFromHeli();
  StartRoutine(fromHeli ? CreateFirstRopeFromHeli() : CreateFirstRopeFromBot());
}

// Rope and cursor are taken from the same object and replaced together, so length changes act on
// the current segment. Null clears both.
void RopeHandler::TakeRope(airlift::SceneObject* ropeObject) {
  _rope = ropeObject ? ropeObject->GetComponent<airlift::RopeActor>() : nullptr;
  _ropeCursor = ropeObject ? ropeObject->GetComponent<airlift::RopeCursor>() : nullptr;
}

// The position is in the rope's own space, not the world's; BuildBlueprint converts it. Zero
// tangents make the path between two such points a straight line.
void RopeHandler::PlaceNewPoint(airlift::RopeBlueprint& blueprint, const glm::vec3& position, float mass) const {
  airlift::RopeControlPoint point;
  point.position = position;
  point.inTangent = glm::vec3(0.0f);
  point.outTangent = glm::vec3(0.0f);
  point.normal = glm::vec3(0.0f, 1.0f, 0.0f);
  point.mass = mass;
  point.rotationalMass = 0.1f;
  point.thickness = 1.0f;
  point.phase = 1;
  point.color = airlift::Color{1.0f, 1.0f, 1.0f, 1.0f};
  point.name = Utils::RandomString(5);
  blueprint.AddControlPoint(point);
}

// Makes a two-point path from start to end, both in world space, and gives the rope its blueprint
// once that is generated. Generation may take several frames, in which the rope, the bot or the
// handle can go, so callers test their refs again after awaiting this.
airlift::Routine RopeHandler::BuildBlueprint(airlift::Ref<airlift::RopeActor> rope, glm::vec3 start, glm::vec3 end) {
  if (!rope) co_return;
  std::shared_ptr<airlift::RopeBlueprint> blueprint = _segments.TakeBlueprint();
  if (_thickness > 0.0f) blueprint->thickness = _thickness;
  const airlift::Transform& frame = rope->GetTransform();
  PlaceNewPoint(*blueprint, frame.InverseTransformPoint(start), _massPerPoint);
  PlaceNewPoint(*blueprint, frame.InverseTransformPoint(end), _massPerPoint);
  blueprint->ClearDefaultPoints();
  co_await blueprint->Generate();
  // Assigned only after generation, and only if the rope has outlived it.
  if (rope) rope->SetBlueprint(blueprint);
}

airlift::Transform* RopeHandler::HeliAnchor() const {
  auto* heli = _gameController ? _gameController->ReturnHeli() : nullptr;
  if (!heli) return nullptr;
  // The rope hangs from the anchor below the bobbing body when the helicopter
  // has one.
  airlift::Transform* anchor = nullptr;
  heli->Owner().ForEachComponentInChildren<airlift::Transform>([&anchor](airlift::Transform& t) {
    // The first match in the walk wins; later objects with the same name are passed over.
    if (!anchor && t.Owner().name == HeliAnchorName) anchor = &t;
  });
  // Null is returned only without a game controller or helicopter; a helicopter without the named
  // anchor serves as the anchor itself.
  return anchor ? anchor : &heli->GetTransform();
}

// Sets up the start of a level played from bot to bot: builds the segment between the marked bot's
// attachment body and the handle, pins both ends, and registers the bot as attached and current.
// After the rope has settled, the handle glides to the bot's hold position.
airlift::Routine RopeHandler::CreateFirstRopeFromBot() {
  airlift::Scene& scene = *GetScene();
  Bot* first = nullptr;
  for (Bot* bot : scene.FindObjectsOfType<Bot>()) {
    // No break here: with several bots marked, the last one found is used.
    if (bot->FirstBot()) first = bot;
  }
  auto* solver = scene.FindObjectOfType<airlift::ParticleSolver>();
  if (!first || !solver || !first->ReturnAttachableObject()) {
    airlift::Log::Error(Owner().PathName() +
                        ": RopeHandler: a level whose rope starts at a bot needs a bot with "
                        "_firstBot set (with an attachment body) and a ParticleSolver");
    co_return;
  }
  const airlift::Ref<Bot> bot(first);
  TakeRope(RopeUtils::CreateRope(glm::vec3(0.0f), *solver, *_ropePrefab));
  if (!_rope || !_handle) co_return;
  airlift::Transform& attach = bot->ReturnAttachableObject()->GetTransform();
  // The rope starts where attachment 0 pins it, so that its first particle does
  // not jump.
  co_await BuildBlueprint(_rope, attach.Position(), _handle->GetTransform().Position());
  if (!bot || !_rope || !_handle) co_return;

  ShowCurrentRope(true);
  // Attachment 0 is the rope's start and is static: the bot holds it in place. Attachment 1 on the
  // handle is not, so that a shortening rope can pull the handle back.
  SetNewAttachmentTargetById(0, &bot->ReturnAttachableObject()->GetTransform(), true);
  SetNewAttachmentTargetById(1, &_handle->GetTransform(), false);
  if (_ropeCursor) _ropeCursor->ChangeLength(FirstRopeLength);
  MakeUntouchable(bot->Owner());
  if (_gameController) _gameController->AddBotToList(*bot);
  bot->SetIsAttached(true);
  _currentBot = bot;
  // Held from the start; GlideHandle below would give up at once on a dynamic body.
  if (auto* body = HandleBody()) body->isKinematic = true;
  TurnOnIK();
  co_await airlift::WaitSeconds{SettleTime};

  InitOffset();
  co_await airlift::NextFrame{};
  // Glided, not set: the rope's end is on the handle, and a jump of a metre would whip it.
  if (bot && _handle) StartRoutine(GlideHandle(_handle, bot->ReturnInitialBallPos(), SettleTime));
  if (_rope) _ropeCursor = _rope->Owner().GetComponent<airlift::RopeCursor>();
}

// Like the start from a bot, but _currentBot stays empty. RevertHandleToBot therefore finds its
// target through attachment 0, and the handle is not glided anywhere here.
airlift::Routine RopeHandler::CreateFirstRopeFromHeli() {
  airlift::Scene& scene = *GetScene();
  auto* solver = scene.FindObjectOfType<airlift::ParticleSolver>();
  const airlift::Ref<airlift::Transform> anchor(HeliAnchor());
  if (!solver || !anchor) {
    airlift::Log::Error(Owner().PathName() +
                        ": RopeHandler: a level whose rope hangs from the helicopter needs a "
                        "Helicopter and a ParticleSolver");
    co_return;
  }
  TakeRope(RopeUtils::CreateRope(glm::vec3(0.0f), *solver, *_ropePrefab));
  if (!_rope || !_handle) co_return;
  co_await BuildBlueprint(_rope, anchor->Position(), _handle->GetTransform().Position());
  if (!anchor || !_rope || !_handle) co_return;

  ShowCurrentRope(true);
  SetNewAttachmentTargetById(0, anchor.Get(), true);
  SetNewAttachmentTargetById(1, &_handle->GetTransform(), false);
  if (_ropeCursor) _ropeCursor->ChangeLength(FirstRopeLength);
  if (auto* body = HandleBody()) body->isKinematic = true;
  TurnOnIK();
  co_await airlift::WaitSeconds{SettleTime};

  InitOffset();
  co_await airlift::NextFrame{};
  if (_rope) _ropeCursor = _rope->Owner().GetComponent<airlift::RopeCursor>();
}

void RopeHandler::InitOffset() {
  // Particle moves take solver-space positions; the offset is the solver origin
  // in the world.
  if (airlift::ParticleSolver* solver = _rope ? _rope->Solver() : nullptr) _offset = solver->ToWorld(glm::vec3(0.0f));
}

void RopeHandler::TurnOnIK() {
  // The reach sphere is expected on the handle's first child; the other children are not searched.
  if (!_handle || _handle->Children().empty()) return;
  if (auto* sphere = _handle->Children().front()->GetComponent<airlift::SphereCollider>()) sphere->radius = IkRadius;
}

// --- Primitives
// -----------------------------------------------------------------------------

void RopeHandler::ChangeRopeLength(float length, bool fixedSize) {
  // Needs a generated rope: until BuildBlueprint has set a blueprint with elements, calls are
  // ignored.
  if (!_rope || !_ropeCursor || _rope->ElementCount() == 0) return;
  float newLength = length;
  if (!fixedSize) {
    const float rest = _rope->RestLength();
    // Here length is a rate in percent of the current rest length per second, negative to shorten.
    // With a rest length of 10, a rate of -100 and a frame of 0.02 s the rope becomes 10 - 0.2 =
    // 9.8.
    newLength = rest + GetEngine()->GetTime().DeltaTime() * (rest * 0.01f * length);
  }
  _ropeCursor->ChangeLength(newLength);
}

void RopeHandler::PayOutRope(float length) {
  // Only one pay-out runs at a time; two would both drive a rope's length.
  StopPayOut();
  if (_rope) _payOutRoutine = StartRoutine(PayOut(_rope, length));
}

void RopeHandler::StopPayOut() {
  if (_payOutRoutine) StopRoutine(_payOutRoutine);
  _payOutRoutine = {};
}

airlift::Routine RopeHandler::PayOut(airlift::Ref<airlift::RopeActor> rope, float length) {
  // Works on the rope and cursor it was started with, not on _rope, which may be another segment
  // by the time the routine resumes.
  const airlift::Ref<airlift::RopeCursor> cursor(rope ? rope->Owner().GetComponent<airlift::RopeCursor>() : nullptr);
  while (rope && cursor && _handle && rope->RestLength() < length) {
    if (!PayOutStep(*rope, *cursor, length)) break;
    co_await airlift::NextFrame{};
  }
  // Forgets the routine when it ends by itself, so that StopPayOut does not stop one that is over.
  _payOutRoutine = {};
}

bool RopeHandler::PayOutStep(airlift::RopeActor& rope, airlift::RopeCursor& cursor, float length) {
  // As much rope as reaches the handle in a straight line, and a little more:
  // the rope is let out as the handle pulls it, like a line off a coil.
  const airlift::ParticleAttachment* start = RopeUtils::GetAttachmentById(0, rope);
  // Without a start to measure from, false ends the pay-out.
  if (!start || !start->target) return false;
  const float path = glm::distance(start->target->Position(), _handle->GetTransform().Position());
  // With a length of 10, a handle 4 away asks for 4 plus the slack and one 12 away asks for 10.
  // The test below lets the rope only grow, so a handle swinging back takes none in.
  const float wanted = std::min(length, path + PayOutSlack);
  // The cursor lays the new length as slack along the rope's first element; the rope only
  // pulls, so it comes out as the handle draws it.
  if (wanted > rope.RestLength()) cursor.ChangeLength(wanted);
  return true;
}

airlift::Routine RopeHandler::SmoothNormalizeRopeLength(airlift::Ref<airlift::RopeActor> rope) {
  if (!rope) co_return;
  const std::optional<float> ends = RopeEnds::Distance(*rope);
  const airlift::Ref<airlift::RopeCursor> cursor(rope->Owner().GetComponent<airlift::RopeCursor>());
  if (!ends || !cursor) co_return;
  // Measured once: the loop shrinks the rope towards the gap between its ends at the start, and
  // stops sooner if the rope becomes taut.
  const float distance = *ends;
  while (rope && cursor && distance < rope->RestLength() && !airlift::IsTaut(*rope)) {
    // The rope loses its whole length per second: at a rest length of 6 and a frame of 0.02 s it
    // goes to 5.88.
    const float rest = rope->RestLength();
    // Never below the distance: the last frame would otherwise overshoot and
    // pull the ends.
    cursor->ChangeLength(std::max(distance, rest - GetEngine()->GetTime().DeltaTime() * rest));
    co_await airlift::NextFrame{};
  }
}

void RopeHandler::ConnectRopeToObject(airlift::Transform& obj) {
  if (!_rope || _rope->ElementCount() == 0) return;
  airlift::ParticleSolver* solver = _rope->Solver();
  if (!solver) return;
  // Elements join two particles each, so the second particle of the last element is the rope's far
  // end.
  const airlift::ParticleElement last = _rope->Element(_rope->ElementCount() - 1);
  // The end is pinned to a point below `obj` that starts where the end is and
  // glides onto `obj`, so that the rope's end does not jump the metre or so
  // from where it touched.
  airlift::SceneObject& pin = _segments.TakePin(obj.Owner(), RopeEndName);
  pin.GetTransform().SetPosition(solver->ToWorld(_rope->ParticlePosition(last.second)));
  StartRoutine(GlideToParent(airlift::Ref<airlift::Transform>(&pin.GetTransform()), HandleCentreTime));
  // The pin already sits at the rope's end when the attachment moves to it. Static, so that the
  // rope cannot drag the pin off its glide.
  SetNewAttachmentTargetById(1, &pin.GetTransform(), true);
}

airlift::Routine RopeHandler::GlideToParent(airlift::Ref<airlift::Transform> point, float seconds) {
  if (!point) co_return;
  // Works in the parent's space, where the parent itself is at zero: shrinking this offset to
  // nothing brings the point onto the parent even while the parent moves.
  const glm::vec3 from = point->LocalPosition();
  float t = 0.0f;
  while (point && t < 1.0f) {
    co_await airlift::NextFrame{};
    // The point may have been destroyed during the wait, after the loop condition was tested.
    if (!point) co_return;
    t = seconds > 0.0f ? std::min(1.0f, t + GetEngine()->GetTime().DeltaTime() / seconds) : 1.0f;
    const float s = t * t * (3.0f - 2.0f * t);
    point->SetLocalPosition(from * (1.0f - s));
  }
}

void RopeHandler::SetNewAttachmentTargetById(int id, airlift::Transform* target, bool isStatic) {
  if (_rope) RopeUtils::SetNewAttachmentTargetById(id, *_rope, target, isStatic);
}

void RopeHandler::ShowCurrentRope(bool value) {
  if (!_rope) return;
  if (auto* renderer = _rope->Owner().GetComponent<airlift::RopeRenderer>()) renderer->SetEnabled(value);
}

void RopeHandler::MakeHandleKinematic(bool value) {
  airlift::RigidBody* body = HandleBody();
  if (!body) return;
  // Gravity and the kinematic state switch together: a held handle is kinematic without gravity, a
  // thrown one dynamic with it.
  body->useGravity = !value;
  body->isKinematic = value;
}

void RopeHandler::AddForceToRope(const glm::vec3& force, airlift::ForceMode mode) {
  if (_rope) _rope->AddForce(force, mode);
}

void RopeHandler::MakeUntouchable(airlift::SceneObject& bot) { GameController::MakeBotUntouchable(bot); }

// --- Signals
// --------------------------------------------------------------------------------

void RopeHandler::OnPlayLevel(Signals::OnPlayLevel) { _canAttachRope = true; }

void RopeHandler::OnAttachObject(Signals::OnAttachObject signal) {
  InputSystem* input = Input();
  Attachable* object = signal.attachedObject.Get();
  // A contact counts only while the handle is in flight: CanShoot is true as long as it is held,
  // and the rope still brushes the bot it hangs from. _canAttachRope is false during a fastening
  // and a hook grab, so the further contacts of one touch start nothing.
  if (!_gameController || !_gameController->ReturnIfCanShoot() || !_canAttachRope || !input || input->CanShoot() ||
      !object || !object->IsBot()) {
    return;
  }
  Bot* bot = object->Owner().GetComponent<Bot>();
  if (!bot || !bot->ReturnHand() || !bot->ReturnAttachableObject()) {
    airlift::Log::Error(object->Owner().PathName() +
                        ": RopeHandler: a bot needs a hand and an attachment body "
                        "to be fastened");
    return;
  }
  if (bot->CameraFollowsBot() && _cameraHandler) _cameraHandler->MoveToBot(bot->GetTransform());
  StartRoutine(AttachToBot(airlift::Ref<airlift::SceneObject>(&bot->Owner())));
  Attach();
  _gameController->MarkObjAsAttached(*object);
}

void RopeHandler::OnFinishGame(Signals::OnFinishGame signal) {
  // Stopped even when the rest is skipped; a rope still being let out would otherwise keep growing
  // after the finish.
  StopPayOut();
  if (!_gameController || _gameController->CreateRopeFromHeli()) return;
  if (!signal.heli) return;
  airlift::Transform* anchor = HeliAnchor();
  // The loose end goes to the helicopter, so the finished chain runs from the first bot to it. The
  // helicopter named in the signal serves when no anchor is found.
  ConnectRopeToObject(anchor ? *anchor : signal.heli->GetTransform());
  if (_rope) _gameController->AddRopeToList(*_rope);
}

// --- Fastening
// ------------------------------------------------------------------------------

void RopeHandler::Attach() {
  HapticHandler::SmallHaptic(GetEngine());
  StopPayOut();
  // Shuts out further contacts until CenterHandle allows them again after ReattachDelay.
  _canAttachRope = false;
  if (_rope && _gameController) {
    _gameController->RemoveRopeScript(*_rope);
    _gameController->AddRopeToList(*_rope);
  }
  if (auto* body = HandleBody()) {
    // Drops the speed of the throw, so that it does not carry on into the bot's hand.
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
  }
}

// Ways shorter than HandleCentreTime times GlideSpeed all take HandleCentreTime; beyond that the
// time grows with the way.
float RopeHandler::GlideTime(float way) {
  // A rope may fasten a bot far from its handle: the longer way takes longer, so that the
  // rope's end on the handle is carried, not flung.
  return std::max(HandleCentreTime, way / GlideSpeed);
}

float RopeHandler::DistanceBetweenHandleAndBot(const airlift::Transform& bot) const {
  return _handle ? glm::distance(_handle->GetTransform().Position(), bot.Position()) : 0.0f;
}

// Works in three stages. The handle is put in the bot's hand and glides there; once it is near,
// the old segment's end moves from the handle to the bot's body; a frame later a new segment is
// made from that body to the handle. Until TakeRope runs, _rope still means the old segment, which
// is why shortening and connecting it come first.
airlift::Routine RopeHandler::AttachToBot(airlift::Ref<airlift::SceneObject> obj) {
  if (!obj || !_handle) co_return;
  const airlift::Ref<Bot> bot(obj->GetComponent<Bot>());
  if (!bot) co_return;
  const airlift::Ref<airlift::Transform> attach(&bot->ReturnAttachableObject()->GetTransform());
  const glm::vec3 botPosition = bot->GetTransform().Position();
  // Parented before the glide starts, because GlideHandle fixes its target in the space of the
  // parent it finds.
  _handle->GetTransform().SetParent(bot->ReturnHand(), true);
  _currentBot = bot;
  // Held from now on: a dynamic handle would drop out of the hand while the
  // next segment is made.
  MakeHandleKinematic(true);
  StartRoutine(CenterHandle(bot->ReturnInitialBallPos()));

  // The distance is taken to the bot's own position, not to its hand. The loop also ends when the
  // handle or the bot is gone, hence the test after it.
  while (_handle && bot && DistanceBetweenHandleAndBot(bot->GetTransform()) > HandleReachDistance) {
    co_await airlift::NextFrame{};
  }
  if (!bot || !attach) co_return;
  // The routine keeps its own Ref to the old segment and goes on shortening it after _rope has
  // moved on to the new one.
  StartRoutine(SmoothNormalizeRopeLength(_rope));
  ConnectRopeToObject(*attach);
  if (_gameController) _gameController->AddBotToList(*bot);
  bot->SetIsAttached(true);
  MakeUntouchable(bot->Owner());
  // The last bot gets no further segment: _rope remains the one just fastened to it.
  if (_gameController && _gameController->CheckIfAttachedAllBots()) co_return;

  co_await airlift::NextFrame{};
  if (!bot || !attach || !_rope || !_handle) co_return;
  // The old rope's transform is read for the new segment before TakeRope replaces _rope.
  TakeRope(RopeUtils::CreateRope(botPosition, _rope->GetTransform(), *_ropePrefab, _segments));
  if (!_rope) co_return;
  // The segment starts where attachment 0 pins it, so that its first particle
  // does not jump.
  const glm::vec3 start = attach->Position();
  co_await BuildBlueprint(_rope, start, _handle->GetTransform().Position());
  if (!bot || !attach || !_rope || !_handle) co_return;
  // Long enough to reach the hand the handle is still gliding into, with a little slack for
  // the bot's sway: a rope shorter than its ends are apart is held straight and stretched
  // there, and its end snaps onto the handle when it is thrown.
  const float reach = std::max(glm::distance(start, _handle->GetTransform().Position()),
                               glm::distance(start, bot->ReturnInitialBallPos()));
  // The larger of two distances counts. With the hand's hold position 1.2 from the start and the
  // handle still 2.5 away, the rope gets 2.5 plus the slack.
  if (_ropeCursor) _ropeCursor->ChangeLength(reach + HeldRopeSlack);
  SetNewAttachmentTargetById(0, attach.Get(), true);
  SetNewAttachmentTargetById(1, &_handle->GetTransform(), false);
  MakeUntouchable(bot->Owner());
  MakeHandleKinematic(true);
}

airlift::Routine RopeHandler::CenterHandle(glm::vec3 targetPosition) {
  if (_handle) SetNewAttachmentTargetById(1, &_handle->GetTransform(), false);
  // Aiming is allowed at once, while the handle is still gliding; a throw makes it dynamic, and
  // GlideHandle then gives up.
  if (InputSystem* input = Input()) input->SetCanShoot(true);
  const float way = _handle ? glm::distance(_handle->GetTransform().Position(), targetPosition) : 0.0f;
  StartRoutine(GlideHandle(_handle, targetPosition, GlideTime(way)));
  co_await airlift::WaitSeconds{ReattachDelay};
  // Contacts count again only now, so a throw made within the delay cannot fasten a bot until it
  // has passed.
  _canAttachRope = true;
}

// --- Hooks and the return of the handle
// ------------------------------------------------------

void RopeHandler::StartAttachToHook(Hook& hook) {
  // Kept so that RevertHandleToBot can cut the grab short when the rope is in before the grab has
  // run out.
  _attachToHookRoutine = StartRoutine(AttachToHook(airlift::Ref<Hook>(&hook)));
}

// Ties the handle to the hook's body with a joint and reels the rope in, which drags the hook's
// object along. After BoxAttachTime the joint goes and the handle is free; after HookReleaseTime
// the hook can be caught again.
airlift::Routine RopeHandler::AttachToHook(airlift::Ref<Hook> hook) {
  HapticHandler::SmallHaptic(GetEngine());
  _canAttachRope = false;
  _attachedHook = hook;
  // Comes before the joint is used below, since Attach(true) is what adds it.
  if (hook) hook->Attach(true);
  // A trigger does not push against what it overlaps, so the reeled-in handle does not knock into
  // the object it drags.
  SetHandleTrigger(true);
  if (hook) {
    if (airlift::FixedJoint* joint = hook->Joint()) joint->connectedBody = HandleBody();
  }
  StartRoutine(RevertHandleToBot(false, false));
  // Without a config the wait is zero.
  co_await airlift::WaitSeconds{Config() ? Config()->BoxAttachTime : 0.0f};

  _canAttachRope = true;
  SetHandleTrigger(false);
  if (hook) {
    if (airlift::FixedJoint* joint = hook->Joint()) joint->connectedBody.Reset();
    hook->DestroyJoint();
  }
  // DestroyJoint has left _wasAttached set. Handle::OnTriggerEnter ignores a hook with that flag,
  // so the handle, still close by, does not start a new grab during this wait.
  co_await airlift::WaitSeconds{HookReleaseTime};
  if (hook) hook->Attach(false);
  _attachToHookRoutine = {};
}

void RopeHandler::StopAttachToHookRoutine(Hook* hook) {
  // A stopped routine never reaches its own clean-up, so the lines below do it here: flag and
  // joint through Attach(false), then the permission to fasten and the trigger.
  if (_attachToHookRoutine) StopRoutine(_attachToHookRoutine);
  if (hook) hook->Attach(false);
  _attachToHookRoutine = {};
  _canAttachRope = true;
  SetHandleTrigger(false);
}

// Reels the rope in to ReturnedRopeLength and glides the handle back to where it is held, then
// allows the next throw. With attachedSomeone set it does nothing, as the handle already belongs
// to the newly fastened bot.
airlift::Routine RopeHandler::RevertHandleToBot(bool attachedSomeone, bool /*attachedHook*/) {
  if (attachedSomeone) co_return;
  StopPayOut();
  // A rate of zero or less would never bring the handle back: the throw would
  // be lost.
  const float rate = _ropeReturnSpeed > 0.0f ? _ropeReturnSpeed : 100.0f;
  while (_rope && _rope->RestLength() > ReturnedRopeLength) {
    // Each frame takes a share of what is left, so the rope slows as it comes in. At a rate of 100
    // and 0.02 s a frame, the length is multiplied by 0.98.
    ChangeRopeLength(-rate, false);
    co_await airlift::NextFrame{};
  }
  // Runs before the handle is placed: a joint still on it would tie the hook's object to the hand.
  if (ReturnIfAttachedHook()) StopAttachToHookRoutine(_attachedHook.Get());
  if (!_handle) co_return;
  // Stays where it is when there is neither a current bot nor a start attachment with a target.
  glm::vec3 target = _handle->GetTransform().Position();
  if (_currentBot) {
    target = _currentBot->ReturnInitialBallPos();
  } else if (airlift::ParticleAttachment* a0 = _rope ? RopeUtils::GetAttachmentById(0, *_rope) : nullptr;
             a0 && a0->target) {
    // A rope from the helicopter has no hand to return to, so the handle hangs HeliDrop below its
    // start.
    target = a0->target->Position() - glm::vec3(0.0f, HeliDrop, 0.0f);
  }
  // Must precede GlideHandle, which stops at a handle that is not kinematic.
  MakeHandleKinematic(true);
  // The last step of the loop may have gone below the returned length; this sets it exactly.
  ChangeRopeLength(ReturnedRopeLength, true);
  StartRoutine(GlideHandle(_handle, target, HandleCentreTime));
  if (InputSystem* input = Input()) input->SetCanShoot(true);
  co_await airlift::NextFrame{};
}

// Tears the current rope at the element nearest to the blade.
void RopeHandler::TearTest(const airlift::Transform& blade) {
  if (!_rope || _rope->ElementCount() == 0) return;
  const glm::vec3 bladePosition = blade.Position();
  airlift::ParticleSolver* solver = _rope->Solver();
  if (!solver) return;
  // Starting from the search distance instead of infinity leaves out particles that far away or
  // farther; if none is nearer, element stays 0.
  float best = TearSearchDistance;
  int element = 0;
  for (int i = 0; i < _rope->ElementCount(); ++i) {
    // Particle positions are in solver space and the blade's in world space, so they are converted
    // first. Each element is judged by its first particle.
    const float d = glm::distance(solver->ToWorld(_rope->ParticlePosition(_rope->Element(i).first)), bladePosition);
    // Strictly less, so of two equally near elements the one closer to the rope's start is torn.
    if (d < best) {
      best = d;
      element = i;
    }
  }
  _rope->Tear(element);
}
