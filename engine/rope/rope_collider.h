#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace airlift {

template <class C>
class TypeBuilder;
class Collider;

// Makes the physics colliders on the same object visible to rope particles, every one with
// its own shape. A particle never touches a collider of its own phase. Each collider is
// registered in the ColliderRegistry while this component is live; contacts name it by its
// registry id.
class RopeCollider final : public Component {
 public:
  ~RopeCollider() override;

  int phase = 0;

  // Registry id of the object's first collider while live, else -1.
  int Index() const;
  // Registry id of `collider` (a collider on this object), registering it when it is new;
  // -1 when this component is not live or the collider is elsewhere.
  int IndexOf(Collider& collider);
  // The object's first collider.
  Collider* SourceCollider() const;

  static void Describe(TypeBuilder<RopeCollider>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Entry {
    Ref<Collider> collider;
    int id;
  };
  void UnregisterAll();

  std::vector<Entry> _entries;
};

}  // namespace airlift
