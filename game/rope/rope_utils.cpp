/*
 * Assembles rope segments and sets up their end attachments. Both CreateRope overloads end in
 * Finish, which moves the rope to its position and sets its limits. A segment beside an existing
 * rope is adopted from the pool when both of its parts are there, and otherwise goes through
 * CreateInClone, the path a level's first rope takes directly. The firstRope flag carries the
 * difference between the two cases down to Finish.
 */
#include "game/rope/rope_utils.h"

#include <limits>
#include <string>

#include "engine/assets/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/rope/particle_attachment.h"
#include "engine/rope/particle_solver.h"
#include "engine/rope/rope_actor.h"
#include "engine/rope/rope_blueprint.h"
#include "engine/rope/rope_renderer.h"
#include "game/flow/rope_ends.h"
#include "game/rope/rope_segment_pool.h"

airlift::ParticleAttachment* RopeUtils::GetAttachmentById(int id, const airlift::RopeActor& rope) {
  // Adds only the log entry to the lookup in RopeEnds; callers must still handle null.
  if (airlift::ParticleAttachment* attachment = RopeEnds::Attachment(id, rope)) return attachment;
  airlift::Log::Error(rope.Owner().PathName() + ": RopeUtils: no particle attachment " + std::to_string(id) +
                      " (the rope template must carry two)");
  return nullptr;
}

std::shared_ptr<airlift::RopeBlueprint> RopeUtils::CreateNewBlueprint() {
  auto blueprint = std::make_shared<airlift::RopeBlueprint>();
  blueprint->resolution = BlueprintResolution;
  return blueprint;
}

void RopeUtils::SetNewAttachmentTargetById(int id, airlift::RopeActor& rope, airlift::Transform* target,
                                           bool isStatic) {
  airlift::ParticleAttachment* attachment = GetAttachmentById(id, rope);
  if (!attachment) return;
  attachment->SetTarget(target);
  // One id picks both the attachment and the particle group, so id 1 ties attachment 1 to group 1,
  // the rope's end.
  attachment->particleGroup = id;
  attachment->type = isStatic ? airlift::AttachmentType::Static : airlift::AttachmentType::Dynamic;
}

airlift::SceneObject* RopeUtils::CreateRope(const glm::vec3& position, const airlift::Transform& rope,
                                            const airlift::ObjectTemplate& ropePrefab, RopeSegmentPool& pool) {
  // The rope's parent serves as the model for the new solver, which is placed beside it under the
  // same grandparent.
  const airlift::SceneObject* solverObject = rope.Owner().Parent();
  if (!solverObject) {
    airlift::Log::Error(rope.Owner().PathName() + ": RopeUtils: a rope must sit under its solver object");
    return nullptr;
  }
  airlift::Scene* scene = solverObject->GetScene();
  std::unique_ptr<airlift::SceneObject> solverCopy = pool.TakeSolver();
  // A rope is taken only once a solver has been, so an empty solver list does not use up a rope.
  std::unique_ptr<airlift::SceneObject> ropeCopy = solverCopy ? pool.TakeRope() : nullptr;
  // Without a scene or a complete pair, the segment is copied from the live solver object instead.
  // Whatever was taken from the pool is still owned here and is released on return.
  if (!scene || !ropeCopy) return CreateInClone(position, *solverObject, ropePrefab, false);
  // Adopted as the two copies below would be: the solver wakes first, then the rope in it.
  airlift::SceneObject& clone = scene->Adopt(std::move(solverCopy), solverObject->Parent());
  airlift::SceneObject& ropeObject =
      airlift::AdoptAt(std::move(ropeCopy), *scene, glm::vec3(SpawnCoordinate), glm::quat(1, 0, 0, 0), &clone);
  return Finish(ropeObject, position, false);
}

airlift::SceneObject* RopeUtils::CreateRope(const glm::vec3& position, const airlift::ParticleSolver& solver,
                                            const airlift::ObjectTemplate& ropePrefab) {
  return CreateInClone(position, solver.Owner(), ropePrefab, true);
}

airlift::SceneObject* RopeUtils::CreateInClone(const glm::vec3& position, const airlift::SceneObject& solverObject,
                                               const airlift::ObjectTemplate& ropePrefab, bool firstRope) {
  airlift::Scene* scene = solverObject.GetScene();
  if (!scene) return nullptr;
  airlift::SceneObject& clone = airlift::Instantiate(solverObject, *scene, solverObject.Parent());
  // The copies of the old ropes go at the end of the frame, before the next
  // physics step.
  for (const auto& child : clone.Children()) scene->Destroy(*child);

  // The new rope is made only after the loop above has marked the clone's children; made earlier,
  // it would be destroyed along with the old copies.
  const glm::vec3 spawn(SpawnCoordinate);
  airlift::SceneObject& ropeObject = airlift::Instantiate(ropePrefab, *scene, spawn, glm::quat(1, 0, 0, 0), &clone);
  return Finish(ropeObject, position, firstRope);
}

airlift::SceneObject* RopeUtils::Finish(airlift::SceneObject& ropeObject, const glm::vec3& position, bool firstRope) {
  airlift::RopeActor* actor = ropeObject.GetComponent<airlift::RopeActor>();
  if (!actor) {
    airlift::Log::Error(ropeObject.PathName() + ": RopeUtils: the rope template has no RopeActor");
    // The object is already in the scene, so it is returned instead of null, still at its spawn
    // coordinate and without the settings below.
    return &ropeObject;
  }
  // Only a level's first rope has its particles and rest state rebuilt, and this happens before
  // the object is moved.
  if (firstRope) {
    actor->ResetParticles();
    actor->RecalculateRestLength();
    actor->RecalculateRestPositions();
  }
  ropeObject.GetTransform().SetPosition(position);
  actor->maxBending = MaxBending;
  // Any positive resistance times infinity is infinite, so no finite load can exceed it.
  actor->tearResistanceMultiplier = std::numeric_limits<float>::infinity();
  if (firstRope) {
    if (auto* renderer = ropeObject.GetComponent<airlift::RopeRenderer>()) renderer->SetEnabled(false);
  }
  return &ropeObject;
}
