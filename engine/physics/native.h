#pragma once

// Bullet-side state of the physics components. Internal to the physics library: nothing
// outside engine/physics includes this header.

#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_handle.h"
#include "engine/physics/physics_material.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"

namespace airlift {

class Collider;
class RigidBody;

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::vec3 ToGlm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// Tells the world's callbacks what a btCollisionObject stands for: its user index is the
// kind, its second and third the handle's slot and generation.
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

// A collider's surface as its contacts last saw it.
struct SurfaceKey {
  float friction = PhysicsMaterial::kDefaultFriction;
  float bounciness = PhysicsMaterial::kDefaultBounciness;
  PhysicsMaterialCombine frictionCombine = PhysicsMaterialCombine::Average;
  PhysicsMaterialCombine bounceCombine = PhysicsMaterialCombine::Average;
  bool operator==(const SurfaceKey&) const = default;
};

// One object on the way from a collider's or body's object up to its root, as last seen:
// when every link still matches, nothing above changed what the object's pose is built from.
struct ChainLink {
  Ref<SceneObject> object;
  uint64_t version = 0;  // of its Transform: equal means the values below are still its own
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};

using BodyHandle = PhysicsHandle<RigidBody>;
using ColliderHandle = PhysicsHandle<Collider>;
using JointHandle = PhysicsHandle<Joint>;

// What every sync reads of an unchanged collider comes first, so that it spans few cache lines.
struct ColliderNative {
  ColliderHandle handle;
  BodyHandle body;            // the body it moves with (compound child or trigger follower)
  int childIndex = -1;        // in the body's compound
  bool inWorld = false;
  bool attached = false;      // placed (in a compound or as its own object) per `built`
  bool resolve = true;        // the body it belongs to must be looked up again
  bool chainValid = false;
  ColliderKey built;
  // Centre and shape rotation a static collider's or trigger's object was placed with.
  glm::vec3 seenCenter{0.0f};
  glm::quat seenShapeRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 lossyScale{1.0f};
  SurfaceKey surface;
  // Layer the pair filter and the queries test: the body's for a compound child, else its own.
  int layer = 0;
  // The shape's user pointer is this native, which owns it: contacts read the surface here.
  std::unique_ptr<btCollisionShape> shape;
  // Its own collision object when static or a trigger; null when a child of a body's compound.
  std::unique_ptr<btCollisionObject> object;
  // What `built` was derived from: the chain (pose links only below the body), the world
  // scale (lossyScale above), and the pose of the collider's object in its body's frame.
  std::vector<ChainLink> chain;
  size_t poseLinks = 0;
  glm::vec3 bodyScale{1.0f};
  glm::mat4 toBody{1.0f};
  glm::quat toBodyRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// What every sync reads of an unchanged body comes first, so that it spans few cache lines.
struct BodyNative {
  BodyHandle handle;
  // What the body was built with.
  float builtMass = -1.0f;
  bool builtKinematic = false;
  int builtLayer = 0;
  bool inWorld = false;
  bool dirty = true;
  // `chain` is the live one and the seen pose is valid: set when the chain is taken, checked
  // again whenever the Transform reports a change on the way up, cleared with the chain.
  bool chainSame = false;
  bool direct = false;  // the single collider's shape is the body's shape
  bool entering = true;  // not yet built since it was registered
  double easeUntil = -1.0;  // simulated time until which its overlaps are eased out (s)
  std::unique_ptr<btRigidBody> body;
  btCompoundShape compound{true, 4};
  btEmptyShape empty;
  btTransform principal = btTransform::getIdentity();  // object frame -> centre-of-mass frame
  std::vector<ColliderHandle> children;                // by compound child index
  std::vector<ColliderHandle> members;                 // every collider attached to it, triggers too
  std::vector<JointHandle> joints;                     // joints built on it, either side
  uint32_t generation = 0;  // bumped whenever the centre-of-mass frame may have changed
  int depth = 0;
  bool nested = false;  // another body is above it: a parent's move carries it
  bool fellOut = false;  // taken out of the simulation below the level (Physics::FallOutDepth)
  // Transform pose last written or seen, to tell moves by code apart.
  glm::vec3 seenPosition{0.0f};
  glm::quat seenRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool seenValid = false;
  std::vector<ChainLink> chain;  // what the seen pose was read from
  // Kinematic glide (MovePosition, MoveRotation) towards a pose over the rest of the fixed step.
  btTransform kinematicTarget = btTransform::getIdentity();
  float kinematicRemaining = 0.0f;  // s
  // Where this step's glide ends; the body stays at the start while the step is solved.
  btTransform kinematicStepEnd = btTransform::getIdentity();
  bool kinematicStepPending = false;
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
  JointHandle handle;
  std::unique_ptr<btTypedConstraint> constraint;
  JointLayout builtSpec;
  BodyHandle builtBody;
  BodyHandle builtConnected;
  uint32_t builtGeneration = 0;
  uint32_t builtConnectedGeneration = 0;
  glm::vec3 builtAnchor{0.0f};
  glm::vec3 builtConnectedAnchor{0.0f};
  bool builtAutoConfigure = true;
  bool builtCollision = false;
  bool connectionKnown = false;  // connectedAnchor and connectedRotation are set for lastConnected
  BodyHandle lastConnected;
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
  static Physics* WorldOf(const Collider& c) { return c._physics; }
  static Physics::World& World(Physics& p) { return *p._world; }
};

}  // namespace airlift
