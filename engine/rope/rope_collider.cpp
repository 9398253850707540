#include "engine/rope/rope_collider.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/collider_registry.h"

namespace airlift {

static const TypeRegistration<RopeCollider> registration("RopeCollider");

void RopeCollider::Describe(TypeBuilder<RopeCollider>& t) { t.Field("phase", &RopeCollider::phase); }

RopeCollider::~RopeCollider() {
  if (_index >= 0) ColliderRegistry::Instance().Remove(_index);
}

Collider* RopeCollider::SourceCollider() const { return Owner().GetComponent<Collider>(); }

void RopeCollider::OnEnable() {
  Collider* collider = SourceCollider();
  if (collider == nullptr) {
    Log::Error("RopeCollider on '" + Name() + "': the object has no collider for the rope to touch");
    return;
  }
  _index = ColliderRegistry::Instance().Add(*this, *collider);
}

void RopeCollider::OnDisable() {
  if (_index >= 0) ColliderRegistry::Instance().Remove(_index);
  _index = -1;
}

}  // namespace airlift
