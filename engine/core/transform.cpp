/*
 * Computes world poses by walking up the parent chain and turns world values back into the local
 * ones that are stored. No world value is cached, so a write here needs no update of the
 * Transforms below. Instead, each accepted write ends in Changed, which bumps this version and
 * marks the watchers of the whole subtree.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform_change_list.h"

namespace airlift {

glm::quat QuatFromEuler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

glm::vec3 EulerFromQuat(const glm::quat& q) {
  // Inverse of R = Ry * Rx * Rz: m[2][1] = -sin(x) picks x; y and z follow.
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // glm is column-major: m[col][row].
  const float sx = -m[2][1];
  float x, y, z;
  // The limit leaves out pitches within about 0.26 degrees of straight up or down, where the terms
  // that y and z are read from shrink towards zero.
  if (std::abs(sx) < 0.99999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold z into y.
    x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    // Only the combined turn about the vertical is left to read: (90, 30, 10) comes back as (90,
    // 20, 0), the same rotation.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    if (deg[i] < 0.0f) deg[i] += 360.0f;
    // Also needed after the line above: a tiny negative angle such as -0.000001 plus 360 rounds to
    // exactly 360 in a float and must become 0.
    if (deg[i] >= 360.0f) deg[i] -= 360.0f;
  }
  return deg;
}

Transform* Transform::Parent() const {
  SceneObject* parent = Owner().Parent();
  return parent ? &parent->GetTransform() : nullptr;
}

glm::mat4 Transform::LocalToWorldMatrix() const {
  // Read right to left: a point is scaled, then rotated, then moved, and the parents' matrices
  // follow on the left.
  glm::mat4 local = glm::translate(glm::mat4(1.0f), _localPosition) * glm::mat4_cast(_localRotation) *
                    glm::scale(glm::mat4(1.0f), _localScale);
  if (const Transform* parent = Parent()) return parent->LocalToWorldMatrix() * local;
  return local;
}

glm::vec3 Transform::Position() const {
  if (const Transform* parent = Parent()) return parent->TransformPoint(_localPosition);
  return _localPosition;
}

glm::quat Transform::Rotation() const {
  if (const Transform* parent = Parent()) return glm::normalize(parent->Rotation() * _localRotation);
  return _localRotation;
}

glm::vec3 Transform::LossyScale() const {
  // A product per axis that ignores rotation. Under a parent scaled (2, 1, 1), a child turned 90
  // degrees about z still reports (2, 1, 1), though its own y axis is the one stretched.
  if (const Transform* parent = Parent()) return parent->LossyScale() * _localScale;
  return _localScale;
}

void Transform::SetPosition(const glm::vec3& world) {
  // The local value is checked: a parent scaled to zero turns a finite world value into NaN.
  const Transform* parent = Parent();
  const glm::vec3 local = parent ? parent->InverseTransformPoint(world) : world;
  if (!IsFinite(local)) return RefuseNonFinite(*this, "Transform.SetPosition", world);
  _localPosition = local;
  Changed();
}

void Transform::SetRotation(const glm::quat& world) {
  const Transform* parent = Parent();
  // World is parent * local, so the parent's inverse goes on the left: a parent at 90 degrees
  // about y and a world turn of 120 give a local 30.
  const glm::quat local = glm::normalize(parent ? glm::inverse(parent->Rotation()) * world : world);
  if (!IsFinite(local)) return RefuseNonFinite(*this, "Transform.SetRotation", world);
  _localRotation = local;
  Changed();
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  // Each half is checked and signalled by itself, so one may be refused while the other is
  // applied, and the version can move by two.
  SetPosition(position);
  SetRotation(rotation);
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& world) const {
  // Uses rotation alone, so scale does not change the length of the direction.
  return glm::inverse(Rotation()) * world;
}

void Transform::SetParent(Transform* parent, bool keepWorldPose) {
  Owner().SetParent(parent ? &parent->Owner() : nullptr, keepWorldPose);
}

void Transform::LookAt(const glm::vec3& worldTarget, const glm::vec3& worldUp) {
  const glm::vec3 dir = worldTarget - Position();
  // Compares the squared length: a target closer than a millionth of a metre gives no direction,
  // and the rotation stays.
  if (glm::dot(dir, dir) < 1e-12f) return;
  // quatLookAt builds a rotation whose -z points along dir, matching forward = -z.
  SetRotation(glm::quatLookAt(glm::normalize(dir), worldUp));
}

void Transform::Watch(TransformChangeList& list, uint32_t key) {
  for (const Watcher& w : _watchers) {
    if (w.list == &list && w.key == key) return;
  }
  _watchers.push_back({&list, key});
}

void Transform::Unwatch(TransformChangeList& list, uint32_t key) {
  std::erase_if(_watchers, [&](const Watcher& w) { return w.list == &list && w.key == key; });
}

void Transform::Changed() {
  // Versions below do not move, although their world poses may have; those are reported through
  // the watchers alone.
  ++_version;
  MarkWatchers();
}

void Transform::MarkWatchers() const {
  // The whole subtree, each time: it is small next to what its watchers would otherwise check
  // on every pass, and the walk allocates nothing.
  for (const Watcher& w : _watchers) w.list->Mark(w.key);
  for (const auto& child : Owner().Children()) child->GetTransform().MarkWatchers();
}

}  // namespace airlift
