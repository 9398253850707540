/*
 * Moves one visual model between two skeletons and drives the bot's physics from hanging to
 * falling. Initialisation places a hand marker and collects a bone list per skeleton, both in the
 * order of the first mesh's bones; start then binds the meshes to the hanging rig. While attached,
 * the main body is held under a speed cap in LateUpdate. When the level finishes, an unattached
 * bot waits out the explosion delay, switches the model to the ragdoll, and shortly afterwards
 * drops its bodies and destroys this component.
 */
#include "game/characters/bot.h"

#include <algorithm>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/rope/rigid_body_adapter.h"
#include "engine/tween/tweens.h"
#include "game/characters/attachable_object.h"
#include "game/characters/connect_via_joint_on_finish.h"
#include "game/feedback/utils.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<Bot> registration("Bot");

void Bot::Describe(airlift::TypeBuilder<Bot>& t) {
  t.Base<Attachable>();
  t.Field("_firstBot", &Bot::_firstBot);
  t.Field("_skinnedMeshes", &Bot::_skinnedMeshes);
  t.Field("_ragdollRoot", &Bot::_ragdollRoot);
  t.Field("_zelboRagdollRoot", &Bot::_zelboRagdollRoot);
  t.Field("_hand", &Bot::_hand);
  t.Field("_spine", &Bot::_spine);
  t.Field("_attachableObject", &Bot::_attachableObject);
  t.Field("_cameraFollowsBot", &Bot::_cameraFollowsBot);
  t.Method("EnableSecondRagdoll", &Bot::EnableSecondRagdoll);
}

namespace {

// The root and its active descendants, root first, then depth first.
void CollectTree(airlift::SceneObject& object, std::vector<airlift::Transform*>& out) {
  out.push_back(&object.GetTransform());
  for (const auto& child : object.Children()) {
    // An inactive child hides its whole subtree from the list, even descendants that are active
    // themselves. The root is taken without this test.
    if (child->ActiveSelf()) CollectTree(*child, out);
  }
}

}  // namespace

std::vector<airlift::Ref<airlift::Transform>> Bot::ReferenceBones() const {
  for (const auto& mesh : _skinnedMeshes) {
    if (mesh) return mesh->bones;
    // Only the first entry is ever looked at: if it is empty, the result is empty too.
    break;
  }
  return {};
}

// Counts on each bone name occurring exactly once under the root, because the meshes address their
// bones by position and the output must keep the reference order.
void Bot::CollectBones(const std::vector<airlift::Ref<airlift::Transform>>& reference, airlift::SceneObject* root,
                       std::vector<airlift::Ref<airlift::Transform>>& out) const {
  std::vector<airlift::Transform*> tree;
  if (root) CollectTree(*root, tree);
  for (const auto& bone : reference) {
    if (!bone) {
      // Keeps the slot of an unset bone, so that the bones after it stay at their positions.
      out.emplace_back();
      continue;
    }
    const std::string& name = bone->Owner().name;
    for (airlift::Transform* t : tree) {
      if (t->Owner().name == name) out.emplace_back(t);
    }
  }
}

void Bot::OnInitFunction() {
  SetIsBot(true);
  if (_hand && _zelboRagdollRoot) {
    airlift::SceneObject& marker = GetScene()->CreateObject(Owner().name + " Hand Marker");
    // The marker hangs from the rig's root, not from the hand, so it follows the root's movement
    // and ignores the arm's. Its world position is set after parenting.
    marker.SetParent(_zelboRagdollRoot.Get(), true);
    marker.GetTransform().SetPosition(_hand->GetTransform().Position());
    obj = airlift::Ref<airlift::SceneObject>(&marker);
    _initialHandPosition = airlift::Ref<airlift::Transform>(&marker.GetTransform());
  }
  _mainRigidbody = airlift::Ref<airlift::RigidBody>(Owner().GetComponent<airlift::RigidBody>());
  // Read before any mesh is rebound, since ChangeSkinnedMeshes replaces the very array this comes
  // from. Both lists are built from this one copy and so share its order.
  const auto reference = ReferenceBones();
  if (reference.empty()) {
    // Nothing to bind: the bot keeps its physics and falls, but shows no model switch.
    airlift::Log::Error("Bot '" + Owner().PathName() +
                        "': _skinnedMeshes names no skinned mesh with bones; "
                        "the visual model cannot follow either skeleton");
  }
  _ragdollBones.clear();
  _zelboRagdollBones.clear();
  CollectBones(reference, _ragdollRoot.Get(), _ragdollBones);
  CollectBones(reference, _zelboRagdollRoot.Get(), _zelboRagdollBones);
}

void Bot::OnStartFunction() {
  // The first bot counts as attached from the start unless the rope is to be created from the
  // helicopter.
  if (_firstBot && !Tuning::CreateRopeFromHeli(_gameController)) SetIsAttached(true);
  ChangeSkinnedMeshes(_zelboRagdollBones, _zelboRagdollRoot.Get());
  // From here on the pose comes from physics alone.
  for (airlift::Animator* animator : Owner().GetComponentsInChildren<airlift::Animator>()) airlift::Destroy(animator);
}

void Bot::Start() {
  _mainRigidbody = airlift::Ref<airlift::RigidBody>(Owner().GetComponent<airlift::RigidBody>());
  TakeSpine();
}

// Records the rest pose that RotateSpine and ReturnSpineToInitialRotation work from, so it has to
// run before either. With no spine set in the scene, the second child of the hanging rig's root is
// taken.
void Bot::TakeSpine() {
  if (!_spine && _zelboRagdollRoot && _zelboRagdollRoot->Children().size() > 1) {
    _spine = airlift::Ref<airlift::Transform>(&_zelboRagdollRoot->Children()[1]->GetTransform());
  }
  if (_spine) {
    _spineInitialRotation = _spine->EulerAngles();
    _spineInitialPosition = _spine->LocalPosition();
  }
}

airlift::Transform* Bot::ReturnHand() const { return _initialHandPosition.Get(); }

glm::vec3 Bot::ReturnInitialBallPos() const {
  return _initialHandPosition ? _initialHandPosition->Position() : GetTransform().Position();
}

AttachableObject* Bot::ReturnAttachableObject() const { return _attachableObject.Get(); }

void Bot::RotateSpine(float angles) {
  if (!_spine) return;
  // The tilt is added to the recorded rest angles, not to the current ones, so repeated calls
  // don't build up: 10 gives 3 degrees from rest, and -10 gives -3.
  const float clamped = std::clamp(angles, -SpineTiltLimit, SpineTiltLimit);
  _spine->SetEulerAngles(_spineInitialRotation + glm::vec3(clamped, 0.0f, 0.0f));
}

// Undoes both kinds of disturbance: the rotation tween reverses RotateSpine and the local move
// reverses Push.
void Bot::ReturnSpineToInitialRotation() {
  if (!_spine) return;
  airlift::Tweens::Rotate(*_spine, airlift::QuatFromEuler(_spineInitialRotation), SpineReturnTime);
  airlift::Tweens::MoveLocal(*_spine, _spineInitialPosition, SpineReturnTime);
}

// Works from the current position, so pushes add up until the spine is returned: a force of 2
// shifts it by 0.12 along negative local x.
void Bot::Push(float force) {
  if (!_spine) return;
  // A recoil of the chest, in metres per unit of force: a whole unit, as the rig's scale once
  // made it, would leave the chest a metre beside the bot.
  _spine->SetLocalPosition(_spine->LocalPosition() - glm::vec3(force * PushDistance, 0.0f, 0.0f));
}

// Activates the given root but leaves the other skeleton as it is; hiding the hanging rig is left
// to DisableOldRagdoll. With a null root the meshes still get the bones, and their root bone is
// emptied.
void Bot::ChangeSkinnedMeshes(const std::vector<airlift::Ref<airlift::Transform>>& bones, airlift::SceneObject* root) {
  if (root) root->SetActive(true);
  for (const auto& mesh : _skinnedMeshes) {
    if (!mesh) continue;
    mesh->SetBones(bones);
    mesh->rootBone = airlift::Ref<airlift::Transform>(root ? &root->GetTransform() : nullptr);
  }
}

// Kinematic and gravity are switched together, so the body is either held or falling freely.
void Bot::EnableRigidbody(bool value) {
  if (!_mainRigidbody) return;
  _mainRigidbody->isKinematic = !value;
  _mainRigidbody->useGravity = value;
  if (value) _mainRigidbody->WakeUp();
}

void Bot::DisableKinematicBones() {
  for (const auto& bone : _zelboRagdollBones) {
    if (!bone) continue;
    if (auto* body = bone->Owner().GetComponent<airlift::RigidBody>()) {
      body->isKinematic = false;
      body->useGravity = true;
    }
  }
}

void Bot::SyncRagdolls() {
  if (_ragdollRoot && _zelboRagdollRoot) {
    // Copies the root's position only, not its rotation.
    _ragdollRoot->GetTransform().SetPosition(_zelboRagdollRoot->GetTransform().Position());
  }
}

void Bot::DisableOldRagdoll() {
  if (_zelboRagdollRoot) _zelboRagdollRoot->SetActive(false);
}

void Bot::EnableRagdoll() {
  ChangeSkinnedMeshes(_ragdollBones, _ragdollRoot.Get());
  // Lifts the speed cap in LateUpdate, which would otherwise keep stopping an attached bot.
  _onRagdoll = true;
  // Bodies that slept through the level must take part from the switch on.
  for (const auto& bone : _ragdollBones) {
    if (!bone) continue;
    if (auto* body = bone->Owner().GetComponent<airlift::RigidBody>()) body->WakeUp();
  }
}

void Bot::ChangeRootActiveSelf(airlift::SceneObject* root, bool value) {
  if (root) root->SetActive(value);
}

void Bot::EnableSecondRagdoll() {
  CollectBones(ReferenceBones(), _zelboRagdollRoot.Get(), _zelboRagdollBones);
  ChangeSkinnedMeshes(_zelboRagdollBones, _zelboRagdollRoot.Get());
}

void Bot::LateUpdate() {
  // Once freed onto its rope the bot leaves with the helicopter, faster than the cap.
  if (!IsAttached() || _onRagdoll || !_mainRigidbody) return;
  // The body is stopped outright, not slowed to the cap: at 7 m/s it drops to zero, while exactly
  // 6 is left alone.
  if (glm::length(_mainRigidbody->Velocity()) > SpeedCap) {
    _mainRigidbody->SetVelocity(glm::vec3(0.0f));
    _mainRigidbody->SetAngularVelocity(glm::vec3(0.0f));
  }
}

void Bot::OnFinish(Structs::OnFinishGame) {
  if (IsAttached()) return;  // the rope's checker frees it onto its rope
  // Each delayed step tests this handle before using it, in case the bot is gone by then.
  airlift::Ref<Bot> self(this);
  StartRoutine(Utils::WaitForSeconds(Tuning::TimeToWaitBeforeExplosion(_gameController), [self] {
    if (!self) return;
    // Both waits start at the same moment, so their delays don't add up: with an explosion delay
    // of 2 s, the ragdoll comes at 2.1 s and the drop at 2.2 s.
    self->StartRoutine(Utils::WaitForSeconds(RagdollDelay, [self] {
      if (self) self->EnableRagdoll();
    }));
    self->StartRoutine(Utils::WaitForSeconds(DropDelay, [self] {
      if (self) self->Drop();
    }));
  }));
}

void Bot::Drop() {
  EnableRigidbody(true);
  if (auto* adapter = Owner().GetComponent<airlift::RigidBodyAdapter>()) airlift::Destroy(adapter);
  airlift::Destroy(this);  // takes effect at the end of the frame; the rest still runs
  // The hanging rig can be hidden now because EnableRagdoll, due 0.1 s earlier, has already moved
  // the meshes to the other skeleton.
  DisableOldRagdoll();
  if (_attachableObject) {
    if (auto* body = _attachableObject->Owner().GetComponent<airlift::RigidBody>()) {
      body->useGravity = true;
      body->isKinematic = false;
    }
  }
  // Comes last, when the main body and the attachment body have both been released to gravity.
  ConnectFinishJoint();
}

void Bot::ConnectFinishJoint() {
  // A bot without this component among its children simply falls unconnected.
  if (auto* connect = Owner().GetComponentInChildren<ConnectViaJointOnFinish>()) connect->AttachRigidbodyToJoint();
}
