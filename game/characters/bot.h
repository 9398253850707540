#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "game/characters/attachable.h"

namespace airlift {
class RigidBody;
class SceneObject;
class SkinnedMeshRenderer;
class Transform;
template <class C>
class TypeBuilder;
}  // namespace airlift
class AttachableObject;

// A stranded character. One visual model (skinned meshes sharing a bone layout) follows either
// of two skeletons with the same bone names: the hanging rig while the bot waits and hangs, the
// falling ragdoll once the level is over. The switch rebinds the meshes' bone arrays, so it is
// instant.
class Bot final : public Attachable {
 public:
  static constexpr float SpineTiltLimit = 3.0f;   // degrees either way
  static constexpr float SpeedCap = 6.0f;         // m/s, of an attached bot's main body in its rig
  static constexpr float RagdollDelay = 0.1f;     // s after the explosion delay
  static constexpr float DropDelay = 0.2f;        // s after the explosion delay
  static constexpr float SpineReturnTime = 1.0f;  // s
  static constexpr float PushDistance = 0.06f;    // m the chest recoils per unit of Push

  bool CameraFollowsBot() const { return _cameraFollowsBot; }
  bool FirstBot() const { return _firstBot; }
  airlift::Transform* ReturnHand() const;
  // The hand marker's world position; the bot's own position when it has no marker.
  glm::vec3 ReturnInitialBallPos() const;
  AttachableObject* ReturnAttachableObject() const;
  airlift::RigidBody* MainRigidbody() const { return _mainRigidbody.Get(); }
  airlift::SceneObject* RagdollRoot() const { return _ragdollRoot.Get(); }
  airlift::SceneObject* HangingRigRoot() const { return _zelboRagdollRoot.Get(); }
  airlift::Transform* Spine() const { return _spine.Get(); }
  const std::vector<airlift::Ref<airlift::Transform>>& RagdollBones() const { return _ragdollBones; }
  const std::vector<airlift::Ref<airlift::Transform>>& HangingRigBones() const { return _zelboRagdollBones; }

  void RotateSpine(float angles);
  void ReturnSpineToInitialRotation();
  void Push(float force);

  void ChangeSkinnedMeshes(const std::vector<airlift::Ref<airlift::Transform>>& bones, airlift::SceneObject* root);
  void EnableRigidbody(bool value);
  void DisableKinematicBones();
  void SyncRagdolls();
  void DisableOldRagdoll();
  void EnableRagdoll();
  void ChangeRootActiveSelf(airlift::SceneObject* root, bool value);
  // Editor action: binds the meshes to the hanging rig, for posing the bot in the scene.
  void EnableSecondRagdoll();

  void OnFinish(Template::Scripts::Signal::Structs::OnFinishGame obj) override;

  void Start() override;
  void LateUpdate() override;

  static void Describe(airlift::TypeBuilder<Bot>& t);

 protected:
  void OnInitFunction() override;
  void OnStartFunction() override;

 private:
  // The reference bone list: the first skinned mesh's bone array; empty without a mesh.
  std::vector<airlift::Ref<airlift::Transform>> ReferenceBones() const;
  // Appends, for each reference bone, every transform under `root` (itself and its active
  // descendants, in hierarchy order) with the bone's name; an empty bone adds an empty entry.
  void CollectBones(const std::vector<airlift::Ref<airlift::Transform>>& reference, airlift::SceneObject* root,
                    std::vector<airlift::Ref<airlift::Transform>>& out) const;
  void TakeSpine();
  void Drop();
  void ConnectFinishJoint();

  bool _firstBot = false;
  std::vector<airlift::Ref<airlift::SkinnedMeshRenderer>> _skinnedMeshes;
  airlift::Ref<airlift::SceneObject> _ragdollRoot;
  airlift::Ref<airlift::SceneObject> _zelboRagdollRoot;
  airlift::Ref<airlift::SceneObject> _hand;
  airlift::Ref<airlift::Transform> _spine;
  airlift::Ref<AttachableObject> _attachableObject;
  bool _cameraFollowsBot = false;
  glm::vec3 _spineInitialRotation{0.0f};
  glm::vec3 _spineInitialPosition{0.0f};
  airlift::Ref<airlift::Transform> _initialHandPosition;
  std::vector<airlift::Ref<airlift::Transform>> _ragdollBones;
  std::vector<airlift::Ref<airlift::Transform>> _zelboRagdollBones;
  airlift::Ref<airlift::RigidBody> _mainRigidbody;
  airlift::Ref<airlift::SceneObject> obj;
  bool _onRagdoll = false;  // the model follows the falling ragdoll
};
