/*
 * Hands out integer ids for rope colliders and resolves them back to handles. Add takes a freed
 * slot before growing the table, and Remove, At and Owner go through Find, which checks slot and
 * generation together, so they treat a stale id alike.
 */
#include "engine/rope/collider_registry.h"

#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/rope/rope_collider.h"

namespace airlift {

ColliderRegistry& ColliderRegistry::Instance() {
  static ColliderRegistry registry;
  return registry;
}

int ColliderRegistry::Add(RopeCollider& owner, Collider& collider) {
  int slot;
  if (!_free.empty()) {
    slot = _free.back();
    _free.pop_back();
  } else if (static_cast<int>(_entries.size()) < kMaxSlots) {
    slot = static_cast<int>(_entries.size());
    _entries.emplace_back();
  } else {
    Log::Error("ColliderRegistry: more than " + std::to_string(kMaxSlots) + " rope colliders at once; '" +
               collider.Name() + "' is not seen by ropes");
    return -1;
  }
  Entry& e = _entries[static_cast<size_t>(slot)];
  // Raised before the id is built, so generations in ids start at 1; slot 5 on its second use
  // gives (2 << 18) | 5 = 524293.
  ++e.generation;
  e.used = true;
  e.handle = {Ref<RopeCollider>(&owner), Ref<Collider>(&collider)};
  return static_cast<int>((e.generation << kSlotBits) | static_cast<uint32_t>(slot));
}

void ColliderRegistry::Remove(int id) {
  const Entry* found = Find(id);
  // A second Remove of the same id stops here, so a slot cannot enter the free list twice.
  if (found == nullptr) return;
  Entry& e = _entries[static_cast<size_t>(Slot(id))];
  e.handle = {};
  e.used = false;
  // A slot whose generations ran out is retired rather than given an id seen before.
  if (e.generation < kMaxGeneration) _free.push_back(Slot(id));
}

const ColliderRegistry::Entry* ColliderRegistry::Find(int id) const {
  // Stops the -1 of a failed Add, whose low bits would read as slot 262143.
  if (id < 0) return nullptr;
  const int slot = Slot(id);
  if (slot >= static_cast<int>(_entries.size())) return nullptr;
  const Entry& e = _entries[static_cast<size_t>(slot)];
  return e.used && e.generation == Generation(id) ? &e : nullptr;
}

ColliderRegistry::Handle ColliderRegistry::At(int id) const {
  const Entry* e = Find(id);
  return e != nullptr ? e->handle : Handle{};
}

RopeCollider* ColliderRegistry::Owner(int id) const { return At(id).owner.Get(); }

}  // namespace airlift
