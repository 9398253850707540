#pragma once

#include <memory>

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

}  // namespace airlift
