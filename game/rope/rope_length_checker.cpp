#include "game/rope/rope_length_checker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/rigid_body_adapter.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_cursor.h"
#include "engine/rope/rope_path.h"
#include "game/characters/attachable_object.h"
#include "game/characters/bot.h"
#include "game/characters/connect_via_joint_on_finish.h"
#include "game/flow/game_controller.h"
#include "game/rope/rope_utils.h"

static const airlift::TypeRegistration<RopeLengthChecker> registration("RopeLengthChecker");

void RopeLengthChecker::Describe(airlift::TypeBuilder<RopeLengthChecker>& t) { t.Base<airlift::Behaviour>(); }

void RopeLengthChecker::Awake() {
  _rope = Owner().GetComponent<airlift::RopeActor>();
  ObtainTargets();
}

void RopeLengthChecker::ObtainTargets() {
  if (!_rope) return;
  for (int i = 0; i < 2; ++i) {
    airlift::ParticleAttachment* attachment = RopeUtils::GetAttachmentById(i, *_rope);
    _attachments[static_cast<size_t>(i)] = attachment;
    _bots[static_cast<size_t>(i)] = nullptr;
    if (!attachment || !attachment->target) continue;
    if (auto* body = attachment->target->Owner().GetComponentInParent<AttachableObject>()) {
      _bots[static_cast<size_t>(i)] = body->ReturnBot();
    }
  }
}

void RopeLengthChecker::EnableRagdoll() {
  if (_attached) return;
  _attached = true;
  if (_rope) LetOutStretch(*_rope);
  for (size_t i = 0; i < 2; ++i) {
    airlift::ParticleAttachment* attachment = _attachments[i].Get();
    if (Bot* bot = _bots[i].Get(); bot && !bot->IsDestroying()) {
      FreeBot(*bot, attachment);
      HoldOnOtherRopes(*bot);
    } else if (attachment && attachment->target) {
      if (auto* body = attachment->target->Owner().GetComponent<airlift::RigidBody>()) {
        body->useGravity = true;
        body->isKinematic = false;
      }
    }
  }
  for (const auto& attachment : _attachments) {
    if (attachment) attachment->type = airlift::AttachmentType::Dynamic;
  }
}

void RopeLengthChecker::FreeBot(Bot& bot, airlift::ParticleAttachment* attachment) {
  bot.SyncRagdolls();
  bot.GetTransform().SetParent(nullptr, true);
  if (AttachableObject* attach = bot.ReturnAttachableObject()) {
    airlift::SceneObject& body = attach->Owner();
    airlift::Scene& scene = *GetScene();
    body.ForEachComponent<airlift::HingeJoint>([&scene](airlift::HingeJoint& hinge) { scene.Destroy(hinge); });
    if (auto* adapter = body.GetComponent<airlift::RigidBodyAdapter>()) scene.Destroy(*adapter);
    if (auto* rigidbody = body.GetComponent<airlift::RigidBody>()) scene.Destroy(*rigidbody);
    // Without its own body the attachment's collider would join the bot's main body and push
    // on the ragdoll's chest from inside it.
    body.ForEachComponent<airlift::Collider>([](airlift::Collider& collider) { collider.SetEnabled(false); });
    attach->SetEnabled(false);
  }
  if (auto* main = bot.Owner().GetComponent<airlift::RigidBody>(); main && _gameController) {
    main->drag = _gameController->ReturnConfig().FinalBotDrag;
  }
  bot.EnableRigidbody(true);
  bot.DisableKinematicBones();
  bot.DisableOldRagdoll();
  bot.EnableRagdoll();
  if (attachment) ReattachBot(*attachment, bot.Owner());
  if (auto* joint = bot.Owner().GetComponentInChildren<ConnectViaJointOnFinish>()) joint->AttachRigidbodyToJoint();
}

void RopeLengthChecker::ReattachBot(airlift::ParticleAttachment& attachment, airlift::SceneObject& bot) {
  // The rope stays fastened where it was, on the attachment point, which the bot's main body
  // now carries (its own body is gone). Pinning it to the bot's origin instead would move the
  // rope's end by a metre in one step and fling the bot.
  airlift::Transform* point = attachment.target.Get();
  const bool onBot = point && point->Owner().IsDescendantOf(bot);
  attachment.SetTarget(nullptr);
  attachment.SetTarget(onBot ? point : &bot.GetTransform());
}

void RopeLengthChecker::LetOutStretch(airlift::RopeActor& rope) {
  airlift::RopeCursor* cursor = rope.Owner().GetComponent<airlift::RopeCursor>();
  if (!cursor) return;
  const float path = airlift::PathLength(rope);
  // Only what a held rope can store: a rope already torn apart by something else must not pay
  // out the distance its particles flew.
  const float rest = rope.RestLength();
  if (!std::isfinite(path) || path <= rest) return;
  cursor->ChangeLength(std::min(path, rest * MaxLetOut));
  // The stretch sits where the rope was held, often in one element over an edge: freed there,
  // the rope would close it in one substep and fling what it holds.
  rope.SpreadAlongPath();
}

void RopeLengthChecker::HoldOnOtherRopes(Bot& bot) {
  // A bot between two ropes is freed by the first of them to get its turn. The other one's
  // end stayed static: it followed the falling bot without holding it, was dragged long,
  // and when its own turn came it snatched the bot with all that stretch at once.
  GetScene()->ForEachObjectOfType<airlift::ParticleAttachment>([this, &bot](airlift::ParticleAttachment& other) {
    if (!other.IsStatic() || !other.target || &other.Owner() == &Owner()) return;
    if (!other.target->Owner().IsDescendantOf(bot.Owner())) return;
    if (auto* rope = other.Owner().GetComponent<airlift::RopeActor>()) LetOutStretch(*rope);
    other.type = airlift::AttachmentType::Dynamic;
  });
}
