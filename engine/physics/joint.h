#pragma once

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/physics/rigid_body.h"

namespace airlift {

template <class C>
class TypeBuilder;
class Physics;
struct JointNative;

// What a joint asks of the solver, in the joint frame: x along the joint's primary axis, y
// along its secondary axis (made perpendicular), z = x cross y. Equal to the layout it was
// built from means nothing to rebuild.
struct JointLayout {
  enum class Kind { Hinge, Cone, SixDof };
  Kind kind = Kind::SixDof;
  glm::vec3 primaryAxis{1.0f, 0.0f, 0.0f};    // own object's local space
  glm::vec3 secondaryAxis{0.0f, 1.0f, 0.0f};  // own object's local space
  // SixDof: bounds of the relative motion along and about the frame's x, y, z (m, rad).
  // lower > upper leaves the axis free; lower == upper locks it.
  // Cone: twist about x within [angularLower.x, angularUpper.x]; the x axis swings within an
  // elliptic cone of half-angles angularUpper.y (towards z, turning about y) and angularUpper.z
  // (towards y, turning about z), each in [0, pi].
  glm::vec3 linearLower{0.0f}, linearUpper{0.0f};
  glm::vec3 angularLower{0.0f}, angularUpper{0.0f};
  // Hinge: rotation about x only.
  bool useLimits = false;
  float lowerAngle = 0.0f;  // rad
  float upperAngle = 0.0f;  // rad
  bool useMotor = false;
  float motorVelocity = 0.0f;  // rad/s
  float motorTorque = 0.0f;    // N m, the most the motor may apply
  bool useSpring = false;
  float springStiffness = 0.0f;  // N m / rad
  float springDamper = 0.0f;     // N m s / rad
  float springTarget = 0.0f;     // rad
  float limitBounciness = 0.0f;  // 0..1, share of the speed kept when a limit is hit
  // Cone: a limit with a spring is soft, pulled back by spring and damper once passed
  // (N m / rad, N m s / rad); without one it is hard.
  float twistLimitSpring = 0.0f, twistLimitDamper = 0.0f;
  float swingLimitSpring = 0.0f, swingLimitDamper = 0.0f;

  bool operator==(const JointLayout&) const = default;
};

// Base of the joints. A joint ties the body on its own object to `connectedBody`, or to the
// fixed world when that is empty. The joint frame sits at `anchor` in the own object's space;
// on the connected side it sits at `connectedAnchor`, which by default is taken from the
// poses when the joint is first built (and again whenever connectedBody changes), so a new
// joint holds the bodies where they are.
//
// Fields may change at any time (the world rebuilds the joint before its next step);
// destroying the component removes the joint.
class Joint : public Component {
 public:
  ~Joint() override;

  Ref<RigidBody> connectedBody;
  glm::vec3 anchor{0.0f};            // own object's local space, m
  glm::vec3 axis{1.0f, 0.0f, 0.0f};  // own object's local space
  bool autoConfigureConnectedAnchor = true;
  glm::vec3 connectedAnchor{0.0f};   // connected object's local space, or world when none
  // The joint breaks when, in one step, the force it applies to its body exceeds breakForce (N)
  // or the torque it transmits about its anchor exceeds breakTorque (N m). Both are measured
  // per simulated step, so substeps do not change when a joint breaks. A broken joint stops
  // acting at once; at the end of the fixed step its object's JointBreakReceivers hear of it
  // and then the component is destroyed. Negative values count as 0.
  float breakForce = std::numeric_limits<float>::infinity();
  float breakTorque = std::numeric_limits<float>::infinity();
  bool enableCollision = false;      // between the two joined bodies
  // Solver passes over this joint per step; 0 takes the world's (PhysicsSettings). A joint
  // whose error stays small in few passes (a limb on a ragdoll) can ask for fewer than a long
  // chain under load needs; more than the world's makes the whole step run that many.
  int solverIterations = 0;

  // The body on this joint's object, or null (the joint then does nothing).
  RigidBody* Body() const;
  bool IsBroken() const { return _broken; }
  // Force (N) the joint applied to its own body in the last step, and the torque (N m) it
  // transmitted about its anchor. World space.
  glm::vec3 CurrentForce() const;
  glm::vec3 CurrentTorque() const;

  virtual JointLayout Layout() const = 0;

  static void Describe(TypeBuilder<Joint>& t);

 protected:
  Joint();
  void OnEnable() override;
  void OnDisable() override;
  // For the joints' Layout(): `value` limited to [lo, hi], with a log line naming the object and
  // the field when it was outside.
  float Clamped(const char* field, float value, float lo, float hi) const;

 private:
  friend class Physics;
  friend struct PhysicsAccess;
  std::unique_ptr<JointNative> _native;
  Physics* _physics = nullptr;
  bool _broken = false;
  // Out-of-range values already reported, so that a bad value is logged once, not every step.
  mutable std::vector<std::pair<const char*, float>> _reported;
};

}  // namespace airlift
