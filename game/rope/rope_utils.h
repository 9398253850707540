#pragma once

#include <glm/vec3.hpp>
#include <memory>

namespace airlift {
class ObjectTemplate;
class ParticleAttachment;
class ParticleSolver;
class RopeActor;
class RopeBlueprint;
class SceneObject;
class Transform;
}  // namespace airlift

class RopeSegmentPool;

// How every rope of a level is built. A rope is always: a solver object of its
// own, cloned from an existing one and emptied; the rope object from the rope
// template as its only child (rope actor, cursor, renderer, two particle
// attachments, the Rope contact reporter); a blueprint of two control points,
// start then end, so that particle group 0 is the start and group 1 the end;
// attachment 0 on group 0 and attachment 1 on group 1. Stateless.
class RopeUtils {
 public:
  RopeUtils() = delete;

  static constexpr float MaxBending = 0.05f;  // m
  static constexpr float BlueprintResolution = 0.5f;
  static constexpr float SpawnCoordinate = 100.0f;  // m, where a new rope wakes before it is moved

  // Attachment `id` among the rope object's particle attachments, in component
  // order; null (and an error in the log) outside the list.
  static airlift::ParticleAttachment* GetAttachmentById(int id, const airlift::RopeActor& rope);
  // An empty blueprint of resolution 0.5. Its path still holds the default
  // points.
  static std::shared_ptr<airlift::RopeBlueprint> CreateNewBlueprint();
  // Attachment `id` to `target` on particle group `id`, static or dynamic.
  static void SetNewAttachmentTargetById(int id, airlift::RopeActor& rope, airlift::Transform* target, bool isStatic);
  // A new segment next to `rope`: a solver object like its own, empty, with the
  // template under it, moved to `position` (world); taken from `pool` while it
  // holds segments, else copied on the spot. The template's renderer state is
  // kept. Null on bad data.
  static airlift::SceneObject* CreateRope(const glm::vec3& position, const airlift::Transform& rope,
                                          const airlift::ObjectTemplate& ropePrefab, RopeSegmentPool& pool);
  // The first rope of a level, in a clone of `solver`'s object; hidden until
  // its blueprint is generated and the handler shows it.
  static airlift::SceneObject* CreateRope(const glm::vec3& position, const airlift::ParticleSolver& solver,
                                          const airlift::ObjectTemplate& ropePrefab);

 private:
  static airlift::SceneObject* CreateInClone(const glm::vec3& position, const airlift::SceneObject& solverObject,
                                             const airlift::ObjectTemplate& ropePrefab, bool firstRope);
  static airlift::SceneObject* Finish(airlift::SceneObject& ropeObject, const glm::vec3& position, bool firstRope);
};
