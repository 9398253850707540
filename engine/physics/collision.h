#pragma once

#include <array>

#include <glm/glm.hpp>

namespace airlift {

class Collider;
class RigidBody;
class SceneObject;

// One point of a contact, in world space.
struct ContactPoint {
  glm::vec3 point{0.0f};   // m, midway between the two surfaces
  glm::vec3 normal{0.0f};  // unit, from the other collider towards this one
  float separation = 0.0f; // m, negative while the surfaces overlap
};

// What a behaviour is told about a contact with another collider. Transient: valid during
// the callback only; keep a Ref to anything needed later.
struct Collision {
  static constexpr int kMaxContacts = 4;

  Collider* collider = nullptr;          // the other collider
  RigidBody* rigidbody = nullptr;        // the other collider's body, or null when static
  SceneObject* sceneObject = nullptr;    // the other collider's object
  Collider* thisCollider = nullptr;      // this side's collider
  glm::vec3 relativeVelocity{0.0f};      // m/s, other body's velocity minus this one's, before the step
  glm::vec3 impulse{0.0f};               // N s, total impulse on this side over the step
  std::array<ContactPoint, kMaxContacts> contacts{};
  int contactCount = 0;
};

}  // namespace airlift
