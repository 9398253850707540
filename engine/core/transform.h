#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/finite_guard.h"

namespace airlift {

class TransformChangeList;

// Euler angles are degrees applied Z, then X, then Y: q = qY * qX * qZ.
glm::quat QuatFromEuler(const glm::vec3& degrees);
glm::vec3 EulerFromQuat(const glm::quat& q);

// Position, rotation and scale of a scene object relative to its parent. Units are metres;
// y is up, forward is local -z, right local +x. World values are computed from the chain of
// parents on each call, so they are always current.
//
// Change signal: Version() counts this Transform's own writes, and a TransformChangeList
// registered with Watch hears of every write to it or to any Transform above it, and of every
// change of parent on the way up, so a watcher looks only at what may have moved.
class Transform final : public Component {
 public:
  const glm::vec3& LocalPosition() const { return _localPosition; }
  const glm::quat& LocalRotation() const { return _localRotation; }
  const glm::vec3& LocalScale() const { return _localScale; }
  // The setters refuse NaN and infinity (see finite_guard.h): the pose stays as it was.
  void SetLocalPosition(const glm::vec3& p) {
    if (!IsFinite(p)) return RefuseNonFinite(*this, "Transform.SetLocalPosition", p);
    _localPosition = p;
    Changed();
  }
  void SetLocalRotation(const glm::quat& q) {
    if (!IsFinite(q)) return RefuseNonFinite(*this, "Transform.SetLocalRotation", q);
    _localRotation = glm::normalize(q);
    Changed();
  }
  void SetLocalScale(const glm::vec3& s) {
    if (!IsFinite(s)) return RefuseNonFinite(*this, "Transform.SetLocalScale", s);
    _localScale = s;
    Changed();
  }
  glm::vec3 LocalEulerAngles() const { return EulerFromQuat(_localRotation); }
  void SetLocalEulerAngles(const glm::vec3& degrees) {
    if (!IsFinite(degrees)) return RefuseNonFinite(*this, "Transform.SetLocalEulerAngles", degrees);
    _localRotation = QuatFromEuler(degrees);
    Changed();
  }

  glm::vec3 Position() const;
  glm::quat Rotation() const;
  glm::vec3 LossyScale() const;
  glm::vec3 EulerAngles() const { return EulerFromQuat(Rotation()); }
  void SetPosition(const glm::vec3& world);
  void SetRotation(const glm::quat& world);
  void SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }
  void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, -1); }

  glm::mat4 LocalToWorldMatrix() const;
  glm::mat4 WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const { return Rotation() * local; }
  glm::vec3 InverseTransformDirection(const glm::vec3& world) const;

  Transform* Parent() const;
  // Moves the owner under `parent` (null: a root of its scene). With keepWorldPose the world
  // position and rotation stay (scale is kept local); otherwise the local values stay.
  void SetParent(Transform* parent, bool keepWorldPose = true);

  void LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp = {0, 1, 0});

  // Moves on with every write of the local pose or scale (equal values included) and every
  // change of parent; never goes back, so an equal version means the same local values.
  uint64_t Version() const { return _version; }
  // `list` hears `key` whenever this Transform's world pose or scale may have changed: a write
  // to it or to one above it, or a new parent of it or of one above it. The list must outlive
  // the watch: Unwatch before it goes. Watching the same pair twice lists it once.
  void Watch(TransformChangeList& list, uint32_t key);
  void Unwatch(TransformChangeList& list, uint32_t key);

 private:
  friend class SceneObject;
  // Bumps the version and marks the watchers of this Transform and of everything below it.
  void Changed();
  void MarkWatchers() const;

  struct Watcher {
    TransformChangeList* list;
    uint32_t key;
  };
  glm::vec3 _localPosition{0.0f};
  glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _localScale{1.0f};
  uint64_t _version = 0;
  std::vector<Watcher> _watchers;  // a few at most: one per system that watches
};

}  // namespace airlift
