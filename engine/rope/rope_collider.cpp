/*
 * Keeps a registry id for each collider of the owner that the registry accepts. Enabling passes
 * every collider through IndexOf, which also takes in ones added later, when first asked for them.
 * Disabling or destruction hands all ids back, so enabling again registers afresh.
 */
#include "engine/rope/rope_collider.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/collider_registry.h"

namespace airlift {

static const TypeRegistration<RopeCollider> registration("RopeCollider");

void RopeCollider::Describe(TypeBuilder<RopeCollider>& t) { t.Field("phase", &RopeCollider::phase); }

// After a disable the list is already empty, so no id is removed twice.
RopeCollider::~RopeCollider() { UnregisterAll(); }

Collider* RopeCollider::SourceCollider() const { return Owner().GetComponent<Collider>(); }

int RopeCollider::Index() const {
  const Collider* first = SourceCollider();
  for (const Entry& e : _entries) {
    if (first != nullptr && e.collider.Get() == first) return e.id;
  }
  return -1;
}

int RopeCollider::IndexOf(Collider& collider) {
  if (!IsLive() || &collider.Owner() != &Owner()) return -1;
  for (const Entry& e : _entries) {
    if (e.collider.Get() == &collider) return e.id;
  }
  // A collider added since this component was enabled; those that went free their ids.
  std::erase_if(_entries, [](const Entry& e) {
    // Ids of vanished colliders are released before Add asks for a new one.
    if (e.collider) return false;
    ColliderRegistry::Instance().Remove(e.id);
    return true;
  });
  const int id = ColliderRegistry::Instance().Add(*this, collider);
  // A negative id is returned but not stored, so a later call tries again and UnregisterAll passes
  // on only ids that were given.
  if (id >= 0) _entries.push_back({Ref<Collider>(&collider), id});
  return id;
}

void RopeCollider::OnEnable() {
  const std::vector<Collider*> colliders = Owner().GetComponents<Collider>();
  if (colliders.empty()) {
    Log::Error("RopeCollider on '" + Name() + "': the object has no collider for the rope to touch");
    return;
  }
  for (Collider* c : colliders) IndexOf(*c);
}

void RopeCollider::OnDisable() { UnregisterAll(); }

void RopeCollider::UnregisterAll() {
  for (const Entry& e : _entries) ColliderRegistry::Instance().Remove(e.id);
  _entries.clear();
}

}  // namespace airlift
