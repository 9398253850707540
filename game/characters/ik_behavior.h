#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {
class Collider;
class Transform;
template <class C>
class TypeBuilder;
}  // namespace airlift

// On an object with a trigger volume: an arm whose inverse-kinematics chain stays inside the
// volume reaches for this object; when it leaves, the chain is released and switched off.
class IKBehavior final : public airlift::Behaviour {
 public:
  airlift::Transform* TriggeredObj() const { return _triggeredObj.Get(); }

  void OnTriggerStay(airlift::Collider& other) override;
  void OnTriggerExit(airlift::Collider& other) override;

  static void Describe(airlift::TypeBuilder<IKBehavior>& t);

 private:
  airlift::Ref<airlift::Transform> _triggeredObj;
};
