#include "engine/fx/fabrik_chain.h"

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

const TypeRegistration<FabrikChain> registration("FabrikChain");

// Direction from a to b; a fallback axis when they coincide, so that no NaN enters the pose.
glm::vec3 Direction(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = b - a;
  const float length = glm::length(d);
  return length > 1e-9f ? d / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

// Any vector perpendicular to the unit vector d.
glm::vec3 Perpendicular(const glm::vec3& d) {
  const glm::vec3 other = std::abs(d.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
  return glm::normalize(glm::cross(d, other));
}

}  // namespace

// A straight chain pointing at a nearer target on its own line never bends under FABRIK:
// every pass moves the joints along that line. A kink of a quarter bone gives it a plane to
// fold in; near full stretch FABRIK still converges slowly, over a few frames of passes.
void FabrikChain::BendIfStraight(const glm::vec3& aim) {
  const glm::vec3 axis = Direction(_points[0], aim);
  for (size_t i = 1; i < _points.size(); ++i) {
    if (glm::length(glm::cross(Direction(_points[i - 1], _points[i]), axis)) > 1e-3f) return;
  }
  const glm::vec3 side = Perpendicular(axis);
  for (size_t i = 1; i + 1 < _points.size(); ++i) _points[i] += side * (0.25f * _lengths[i - 1]);
}

void FabrikChain::Describe(TypeBuilder<FabrikChain>& t) {
  t.Base<Behaviour>();
  t.Field("joints", &FabrikChain::joints);
  t.Field("target", &FabrikChain::target);
  t.Field("iterations", &FabrikChain::iterations);
  t.Field("tolerance", &FabrikChain::tolerance);
}

void FabrikChain::Awake() {
  // A chain switched on during play solves its first time without allocating.
  _lengths.reserve(joints.size());
  _points.reserve(joints.size());
}

bool FabrikChain::Measure() {
  if (joints.size() < 2) return false;
  for (const auto& j : joints) {
    if (!j) return false;
  }
  if (_lengths.size() == joints.size() - 1) return true;
  _lengths.resize(joints.size() - 1);
  for (size_t i = 0; i + 1 < joints.size(); ++i) {
    _lengths[i] = glm::distance(joints[i]->Position(), joints[i + 1]->Position());
  }
  return true;
}

void FabrikChain::Solve() {
  Transform* goal = target.Get();
  if (!goal || !Measure()) return;
  const size_t n = joints.size();
  _points.resize(n);
  for (size_t i = 0; i < n; ++i) _points[i] = joints[i]->Position();

  const glm::vec3 root = _points[0];
  const glm::vec3 aim = goal->Position();
  float reach = 0.0f;
  for (float l : _lengths) reach += l;

  if (glm::distance(root, aim) >= reach) {
    // Out of reach: the chain stretches straight towards the target.
    const glm::vec3 d = Direction(root, aim);
    for (size_t i = 1; i < n; ++i) _points[i] = _points[i - 1] + d * _lengths[i - 1];
  } else {
    BendIfStraight(aim);
    for (int pass = 0; pass < std::max(1, iterations); ++pass) {
      if (glm::distance(_points[n - 1], aim) <= tolerance) break;
      // Forward: the end onto the target, each joint back along its bone.
      _points[n - 1] = aim;
      for (size_t i = n - 1; i-- > 0;)
        _points[i] = _points[i + 1] + Direction(_points[i + 1], _points[i]) * _lengths[i];
      // Backward: the root back in place, each joint out along its bone.
      _points[0] = root;
      for (size_t i = 1; i < n; ++i)
        _points[i] = _points[i - 1] + Direction(_points[i - 1], _points[i]) * _lengths[i - 1];
    }
  }

  for (size_t i = 0; i + 1 < n; ++i) {
    Transform& joint = *joints[i];
    Transform& next = *joints[i + 1];
    const glm::vec3 from = next.Position() - joint.Position();
    const glm::vec3 to = _points[i + 1] - joint.Position();
    if (glm::length(from) > 1e-9f && glm::length(to) > 1e-9f) {
      const glm::quat turn = glm::rotation(glm::normalize(from), glm::normalize(to));
      joint.SetRotation(turn * joint.Rotation());
    }
    next.SetPosition(_points[i + 1]);
  }
  _lastError = glm::distance(joints[n - 1]->Position(), aim);
}

}  // namespace airlift
