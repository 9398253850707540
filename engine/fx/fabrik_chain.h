#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {

class Transform;
template <class C>
class TypeBuilder;

// Inverse kinematics by FABRIK (Aristidou and Lasenby, 2011): turns `joints`, root first, so
// that the last one reaches for `target`, in LateUpdate after animation. The root stays where
// it is; bone lengths are those of the first solve. A disabled chain, or one without a target,
// leaves the joints alone. Joints are usually a parent chain (each the child of the one
// before); each is turned towards its solved successor and the successor then placed, so
// unparented joints work as well.
class FabrikChain final : public Behaviour {
 public:
  std::vector<Ref<Transform>> joints;
  Ref<Transform> target;
  int iterations = 10;
  float tolerance = 0.001f;  // m: close enough to the target

  // Measures the bone lengths again from the current pose (after the rig was rebuilt).
  void ResetLengths() { _lengths.clear(); }
  // One solve now; LateUpdate calls it while enabled.
  void Solve();
  // Distance from the last joint to the target after the last solve (m).
  float LastError() const { return _lastError; }

  static void Describe(TypeBuilder<FabrikChain>& t);

 protected:
  void Awake() override;
  void LateUpdate() override { Solve(); }

 private:
  bool Measure();
  void BendIfStraight(const glm::vec3& aim);

  std::vector<float> _lengths;
  std::vector<glm::vec3> _points;
  float _lastError = 0.0f;
};

}  // namespace airlift
