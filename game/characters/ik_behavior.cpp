/*
 * Points an inverse-kinematics chain at this object while the chain's collider stays in the
 * trigger, and clears and disables it on exit.
 */
#include "game/characters/ik_behavior.h"

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/fx/fabrik_chain.h"
#include "engine/physics/collider.h"
#include "engine/reflect/type_registry.h"

static const airlift::TypeRegistration<IKBehavior> registration("IKBehavior");

void IKBehavior::Describe(airlift::TypeBuilder<IKBehavior>& t) { t.Base<airlift::Behaviour>(); }

void IKBehavior::OnTriggerStay(airlift::Collider& other) {
  auto* chain = other.Owner().GetComponent<airlift::FabrikChain>();
  // A chain on this same object is ignored, so it never reaches for itself.
  if (!chain || &chain->Owner() == &Owner()) return;
  // Stay callbacks repeat during the contact; a chain already aimed here needs no further work.
  if (chain->target.Get() == &GetTransform()) return;
  _triggeredObj = airlift::Ref<airlift::Transform>(&chain->GetTransform());
  chain->SetEnabled(true);
  chain->target = airlift::Ref<airlift::Transform>(&GetTransform());
}

void IKBehavior::OnTriggerExit(airlift::Collider& other) {
  auto* chain = other.Owner().GetComponent<airlift::FabrikChain>();
  if (!chain) return;
  _triggeredObj = nullptr;
  chain->target = nullptr;
  chain->SetEnabled(false);
}
