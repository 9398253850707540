#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {
class Component;
class Demolishable;
class RigidBody;
template <class C>
class TypeBuilder;
}  // namespace airlift
class IHandleHolder;

// Breaks its object into fragments, through its Demolishable, when a collision begins while
// the object moves at `_destroySpeed` or faster (before or after the step that made it). The
// fragments are drawn like the object.
class Demolish final : public airlift::Behaviour {
 public:
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const airlift::Collision& collision) override;

  static void Describe(airlift::TypeBuilder<Demolish>& t);

 private:
  IHandleHolder* Hook() const;

  float _destroySpeed = 5.0f;  // m/s
  bool _ifAttachedDontDestroy = false;
  airlift::Ref<airlift::Demolishable> _rayRigid;
  airlift::Ref<airlift::Component> _hook;  // an IHandleHolder
  airlift::Ref<airlift::RigidBody> _rigidBody;
  float _previousSpeed = 0.0f;
};
