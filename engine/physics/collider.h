#pragma once

#include <cstdint>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/physics/physics_material.h"

namespace airlift {

template <class C>
class TypeBuilder;
class Physics;
class RigidBody;
struct ColliderNative;

enum class ColliderShape { Box, Sphere, Capsule };

// A collider's shape in world space, scale applied: what queries and the rope see.
struct ColliderGeometry {
  ColliderShape shape = ColliderShape::Box;
  glm::vec3 center{0.0f};                       // m, world
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};   // world; a capsule's core runs along its local y
  glm::vec3 halfExtents{0.5f};                  // box, m
  float radius = 0.5f;                          // sphere and capsule, m
  float halfHeight = 0.0f;                      // capsule: half the length of its core segment, m
};

// Base of the collider shapes. A collider belongs to the nearest RigidBody on its object
// or above it (the body is then a compound of all its colliders); with none it is static
// and follows its Transform. A trigger reports overlaps instead of colliding.
//
// Fields may be changed at any time; the physics world picks the change up before its
// next step.
class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;
  // Null: the default surface (PhysicsMaterial::kDefaultFriction, kDefaultBounciness).
  std::shared_ptr<PhysicsMaterial> material;
  glm::vec3 center{0.0f};  // m, in the object's local space

  // The body this collider moves with, or null when it is static.
  RigidBody* AttachedRigidBody() const;
  ColliderGeometry Geometry() const;
  // World-space bounds of the shape, m.
  void WorldBounds(glm::vec3& lower, glm::vec3& upper) const;
  // Friction and bounciness of this collider's surface (the default when it has none).
  float Friction() const { return material ? material->friction : PhysicsMaterial::kDefaultFriction; }
  float Bounciness() const { return material ? material->bounciness : PhysicsMaterial::kDefaultBounciness; }

  virtual ColliderShape Shape() const = 0;
  // Unique within its world, increasing in registration order: a stable order for results.
  uint64_t Id() const { return _id; }

  static void Describe(TypeBuilder<Collider>& t);

 protected:
  Collider();
  void OnEnable() override;
  void OnDisable() override;

  // The shape's dimensions with the world scale `scale` applied, in the collider's own frame
  // (capsules along local y): half extents (box), radius (sphere, capsule), half core length.
  struct Dimensions {
    glm::vec3 halfExtents{0.0f};
    float radius = 0.0f;
    float halfHeight = 0.0f;
  };
  virtual Dimensions ScaledDimensions(const glm::vec3& scale) const = 0;
  // Rotation of the shape's own frame inside the object (capsules lying along x or z).
  virtual glm::quat ShapeRotation() const { return glm::quat(1.0f, 0.0f, 0.0f, 0.0f); }

 private:
  friend class Physics;
  friend struct PhysicsAccess;
  friend class ContactTracker;
  std::unique_ptr<ColliderNative> _native;
  Physics* _physics = nullptr;
  uint64_t _id = 0;
};

}  // namespace airlift
