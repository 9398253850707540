#include "engine/rope/collider_registry.h"

#include "engine/physics/collider.h"
#include "engine/rope/rope_collider.h"

namespace airlift {

ColliderRegistry& ColliderRegistry::Instance() {
  static ColliderRegistry registry;
  return registry;
}

int ColliderRegistry::Add(RopeCollider& owner, Collider& collider) {
  int index;
  if (!_free.empty()) {
    index = _free.back();
    _free.pop_back();
  } else {
    index = static_cast<int>(_handles.size());
    _handles.emplace_back();
  }
  _handles[index] = {Ref<RopeCollider>(&owner), Ref<Collider>(&collider)};
  return index;
}

void ColliderRegistry::Remove(int index) {
  if (index < 0 || index >= static_cast<int>(_handles.size())) return;
  _handles[index] = {};
  _free.push_back(index);
}

ColliderRegistry::Handle ColliderRegistry::At(int index) const {
  if (index < 0 || index >= static_cast<int>(_handles.size())) return {};
  return _handles[index];
}

RopeCollider* ColliderRegistry::Owner(int index) const { return At(index).owner.Get(); }

}  // namespace airlift
