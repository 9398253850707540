#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace airlift {

template <class C>
class TypeBuilder;
class Physics;
struct BodyNative;

// How AddForce and AddTorque act.
enum class ForceMode {
  Force,          // N: spread over the physics step, mass matters
  Acceleration,   // m/s^2: spread over the physics step, mass ignored
  Impulse,        // N s: at once, mass matters
  VelocityChange  // m/s: at once, mass ignored
};

// Motions of a body held still, as bits; world axes. A frozen position keeps that coordinate of
// the centre of mass, a frozen rotation the angular speed about that world axis at zero.
enum class RigidBodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidBodyConstraints operator|(RigidBodyConstraints a, RigidBodyConstraints b) {
  return static_cast<RigidBodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool Has(RigidBodyConstraints set, RigidBodyConstraints bits) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bits)) == static_cast<uint32_t>(bits);
}

// A body the physics world moves. Its colliders are those on its object and on descendants
// that have no body of their own. Dynamic bodies write their pose to the Transform after each
// step. Writing the Transform of a body by code teleports it, kinematic or dynamic: it pushes
// nothing on the way. MovePosition and MoveRotation move a kinematic body over the next fixed
// step instead, with the velocity that takes, pushing what is in the way.
//
// Each step, in this order: v += (g + F/m) dt; v *= max(0, 1 - drag dt); likewise for the
// angular velocity with the torque and angularDrag; then contacts and joints; then
// x += v dt.
class RigidBody final : public Component {
 public:
  RigidBody();
  ~RigidBody() override;

  float mass = 1.0f;           // kg, > 0
  float drag = 0.0f;           // 1/s, linear
  float angularDrag = 0.05f;   // 1/s
  bool useGravity = true;
  bool isKinematic = false;
  // Written in data files as a name or a list of names: "constraints": ["FreezePositionZ",
  // "FreezeRotationX", "FreezeRotationY"], or "FreezeAll".
  RigidBodyConstraints constraints = RigidBodyConstraints::None;

  glm::vec3 Velocity() const;          // m/s
  void SetVelocity(const glm::vec3& v);
  glm::vec3 AngularVelocity() const;   // rad/s, world axes
  void SetAngularVelocity(const glm::vec3& w);

  // `force` is world space; see ForceMode for units. Forces and accelerations act on every
  // step of the world until the end of the current fixed step (so a step split into
  // substeps receives the whole of them); impulses and velocity changes act at once.
  void AddForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);

  // Pose of the object as the physics world has it (the Transform after the last step).
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  // Kinematic bodies glide to the pose over the next fixed step, pushing what is in the way;
  // dynamic ones are teleported. The Transform reads the destination at once.
  void MovePosition(const glm::vec3& position);
  void MoveRotation(const glm::quat& rotation);
  // A MovePosition or MoveRotation glide is under way: the body reaches its Transform's pose
  // by the end of the fixed step; otherwise a kinematic body is where the world has it.
  bool IsGliding() const;

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  // --- Body state for coupling solvers (the rope's rigid-body adapter). World space.
  glm::vec3 WorldCenterOfMass() const;
  // 0 for kinematic bodies.
  float InverseMass() const;
  // World-aligned inverse inertia tensor about the centre of mass, 1/(kg m^2); 0 when kinematic.
  glm::mat3 WorldInverseInertia() const;
  // Principal moments of inertia (kg m^2) in the centre-of-mass frame.
  glm::vec3 InertiaTensor() const;
  // Acceleration the world will add on its own over the next step (gravity and the forces
  // added so far), m/s^2.
  glm::vec3 PendingAcceleration() const;
  // A linear impulse through the centre of mass (N s) and an angular one about it (N m s),
  // applied at once. Does nothing to kinematic bodies.
  void ApplyImpulse(const glm::vec3& linear, const glm::vec3& angular);

  static void Describe(TypeBuilder<RigidBody>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics;
  friend struct PhysicsAccess;
  friend class ContactTracker;
  friend class Joint;
  // Glides a built kinematic body to the Transform's current pose over the next fixed step.
  void GlideToTransform();
  std::unique_ptr<BodyNative> _native;
  Physics* _physics = nullptr;
  // Kept while the body is outside a world (before it wakes, while its object is inactive).
  glm::vec3 _velocity{0.0f};
  glm::vec3 _angularVelocity{0.0f};
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<ForceMode> {
  static constexpr std::pair<ForceMode, const char*> names[] = {{ForceMode::Force, "Force"},
                                                                {ForceMode::Acceleration, "Acceleration"},
                                                                {ForceMode::Impulse, "Impulse"},
                                                                {ForceMode::VelocityChange, "VelocityChange"}};
};

}  // namespace airlift
