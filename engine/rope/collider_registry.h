#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/ref.h"

namespace airlift {

class Collider;
class RopeCollider;

// Every live rope-visible collider of the process, by id; contacts name colliders by it.
// Process-wide by design (the rope contacts of every solver share one numbering). An id is a
// slot and that slot's generation: a slot is reused, its ids are not, so an id kept after
// its collider went (in a contact, say) finds nothing instead of the collider that took the
// slot over.
class ColliderRegistry {
 public:
  struct Handle {
    Ref<RopeCollider> owner;   // the RopeCollider component
    Ref<Collider> collider;    // the physics collider it wraps
  };

  static constexpr int kSlotBits = 18;
  static constexpr int kMaxSlots = 1 << kSlotBits;
  static constexpr int kMaxGeneration = (1 << (31 - kSlotBits)) - 1;

  static ColliderRegistry& Instance();

  // A new id (>= 0), or -1 when every slot is taken.
  int Add(RopeCollider& owner, Collider& collider);
  void Remove(int id);
  // Empty handle for an id never given or since removed.
  Handle At(int id) const;
  // The component that owns the collider of `id`, or null.
  RopeCollider* Owner(int id) const;

 private:
  struct Entry {
    Handle handle;
    uint32_t generation = 0;
    bool used = false;
  };
  static int Slot(int id) { return id & (kMaxSlots - 1); }
  static uint32_t Generation(int id) { return static_cast<uint32_t>(id) >> kSlotBits; }
  const Entry* Find(int id) const;

  std::vector<Entry> _entries;
  std::vector<int> _free;
};

}  // namespace airlift
