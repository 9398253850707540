#pragma once

#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene_object.h"

namespace airlift {

class ObjectTemplate;
class Scene;

// Deep copies of object trees. A copy has the original's names, tags, layers, activation,
// local transforms and every component with its registered fields; each reference that points
// into the copied tree (to an object or a component of it) is remapped to its copy, and
// references to anything outside stay as they are. Components of unregistered types cannot be
// copied: they are left out and the log says so.

// A detached copy, owned by the caller, outside any scene (no callbacks until adopted).
std::unique_ptr<SceneObject> CloneTree(const SceneObject& original);

// Copies `original` under `parent` (null: a new root of `scene`) and returns the copy's root.
// Its local transform is the original's, now relative to `parent`. In a running scene the copy
// wakes (Awake, OnEnable) as it is adopted, after every reference has been remapped.
SceneObject& Instantiate(const SceneObject& original, Scene& scene, SceneObject* parent = nullptr);
SceneObject& Instantiate(const ObjectTemplate& objectTemplate, Scene& scene, SceneObject* parent = nullptr);

// The same, with the copy's root placed at a world position and rotation (its scale stays the
// original's local one) before it wakes: Awake and OnEnable already see where it stands, so a
// body or a rope built from a template starts where it is placed, not at the template's pose.
SceneObject& Instantiate(const SceneObject& original, Scene& scene, const glm::vec3& position,
                         const glm::quat& rotation, SceneObject* parent = nullptr);
SceneObject& Instantiate(const ObjectTemplate& objectTemplate, Scene& scene, const glm::vec3& position,
                         const glm::quat& rotation, SceneObject* parent = nullptr);

// Adopts a detached tree (a CloneTree copy made ahead of time) exactly as Instantiate adopts
// its copy: placed at the world pose under `parent`, then woken.
SceneObject& AdoptAt(std::unique_ptr<SceneObject> copy, Scene& scene, const glm::vec3& position,
                     const glm::quat& rotation, SceneObject* parent = nullptr);

}  // namespace airlift
