#pragma once

#include "engine/core/component.h"

namespace airlift {

template <class C>
class TypeBuilder;
class Collider;

// Makes the physics collider on the same object visible to rope particles. A particle never
// touches a collider of its own phase. Registered in the ColliderRegistry while live.
class RopeCollider final : public Component {
 public:
  ~RopeCollider() override;

  int phase = 0;

  // Registry index while live, else -1.
  int Index() const { return _index; }
  Collider* SourceCollider() const;

  static void Describe(TypeBuilder<RopeCollider>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  int _index = -1;
};

}  // namespace airlift
