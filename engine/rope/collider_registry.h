#pragma once

#include <vector>

#include "engine/core/ref.h"

namespace airlift {

class Collider;
class RopeCollider;

// Every live RopeCollider of the process, by index; contacts name colliders by this index.
// Process-wide by design (the rope contacts of every solver share one numbering). Indices
// of removed colliders are reused.
class ColliderRegistry {
 public:
  struct Handle {
    Ref<RopeCollider> owner;   // the RopeCollider component
    Ref<Collider> collider;    // the physics collider it wraps
  };

  static ColliderRegistry& Instance();

  int Add(RopeCollider& owner, Collider& collider);
  void Remove(int index);
  // Empty handle for an index never given or since removed.
  Handle At(int index) const;
  // The component that owns the collider at `index`, or null.
  RopeCollider* Owner(int index) const;

 private:
  std::vector<Handle> _handles;
  std::vector<int> _free;
};

}  // namespace airlift
