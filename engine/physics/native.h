#pragma once

// Bullet-side state of the physics components. Internal to the physics library: nothing
// outside engine/physics includes this header.

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigid_body.h"

namespace airlift {

class Collider;
class RigidBody;

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// Tells the world's callbacks what a btCollisionObject stands for (its user index).
enum class NativeKind : int { None = 0, Collider = 1, Body = 2 };

// Everything a collider's shape was built from; a difference means rebuilding it.
struct ColliderKey {
  int shape = -1;
  glm::vec3 halfExtents{0.0f};
  float radius = 0.0f;
  float halfHeight = 0.0f;
  // Pose of the shape in its body's frame (compound children) or in the world (own object).
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool trigger = false;
  int layer = 0;
  bool operator==(const ColliderKey&) const = default;
};

struct ColliderNative {
  std::unique_ptr<btCollisionShape> shape;
  // Its own collision object when static or a trigger; null when a child of a body's compound.
  std::unique_ptr<btCollisionObject> object;
  RigidBody* body = nullptr;  // the body it moves with (compound child or trigger follower)
  int childIndex = -1;        // in the body's compound
  bool inWorld = false;
  bool attached = false;      // placed (in a compound or as its own object) per `built`
  ColliderKey built;
};

struct BodyNative {
  std::unique_ptr<btRigidBody> body;
  btCompoundShape compound{true, 4};
  btEmptyShape empty;
  btTransform principal = btTransform::getIdentity();  // object frame -> centre-of-mass frame
  std::vector<Collider*> children;                     // by compound child index
  bool inWorld = false;
  bool direct = false;  // the single collider's shape is the body's shape
  bool dirty = true;
  uint32_t generation = 0;  // bumped whenever the centre-of-mass frame may have changed
  int depth = 0;
  // What the body was built with.
  float builtMass = -1.0f;
  bool builtKinematic = false;
  int builtLayer = 0;
  // Transform pose last written or seen, to tell moves by code apart.
  glm::vec3 seenPosition{0.0f};
  glm::quat seenRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool seenValid = false;
  // Kinematic glide (MovePosition, MoveRotation) towards a pose over the rest of the fixed step.
  btTransform kinematicTarget = btTransform::getIdentity();
  float kinematicRemaining = 0.0f;  // s
  // Forces of this fixed step, world space: N and N m (accelerations are stored times mass).
  glm::vec3 force{0.0f};
  glm::vec3 torque{0.0f};
  glm::vec3 velocityBeforeStep{0.0f};
  bool gravityIntegrated = false;  // useGravity as of the last step: switching it on wakes the body
};

// getHingeAngle() grows as the own body (Bullet's A) turns about the hinge axis against the
// connected one, right-hand rule, when this is 1; it shrinks when it is -1.
inline constexpr float kHingeAngleSign = 1.0f;

struct JointNative {
  std::unique_ptr<btTypedConstraint> constraint;
  JointLayout builtSpec;
  RigidBody* builtBody = nullptr;
  RigidBody* builtConnected = nullptr;
  uint32_t builtGeneration = 0;
  uint32_t builtConnectedGeneration = 0;
  glm::vec3 builtAnchor{0.0f};
  glm::vec3 builtConnectedAnchor{0.0f};
  bool builtAutoConfigure = true;
  bool builtCollision = false;
  bool connectionKnown = false;  // connectedAnchor and connectedRotation are set for builtConnected
  // Rotation of the joint frame in the connected object's frame (world when none), fixed when
  // the connection is made so that rebuilding keeps the original relative pose.
  glm::quat connectedRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool warnedNoBody = false;
  btJointFeedback feedback;
  // The constraint as a hinge or a cone when it is one (owned by `constraint`).
  btHingeConstraint* hinge = nullptr;
  btConeTwistConstraint* cone = nullptr;
  btVector3 anchorInA{0, 0, 0};           // joint frame origin in the own body's centre-of-mass frame
  glm::vec3 torqueAtAnchor{0.0f};         // N m, last step
  float forceAtBreak = 0.0f;              // N, the load that broke it
};

// Reaches the Bullet-side state of the components from the library's own free functions.
struct PhysicsAccess {
  static BodyNative& Native(const RigidBody& b) { return *b._native; }
  static ColliderNative& Native(const Collider& c) { return *c._native; }
  static JointNative& Native(const Joint& j) { return *j._native; }
  static bool Registered(const RigidBody& b) { return b._physics != nullptr; }
};

}  // namespace airlift
