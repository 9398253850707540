#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/scene.h"

namespace airlift {

SceneObject::SceneObject(std::string objectName) : name(std::move(objectName)) {
  auto transform = std::unique_ptr<Transform>(new Transform());
  transform->_owner = this;
  _transform = transform.get();
  _components.push_back(std::move(transform));
}

SceneObject::~SceneObject() {
  // Children first, then components in reverse, so nothing outlives what it was built on.
  _children.clear();
  while (!_components.empty()) _components.pop_back();
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
  const SceneObject* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (step.empty()) continue;
    const SceneObject* next = nullptr;
    for (const auto& child : current->_children) {
      if (child->name == step) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<SceneObject*>(current);
}

std::string SceneObject::PathName() const {
  return _parent ? _parent->PathName() + "/" + name : name;
}

bool SceneObject::IsDescendantOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = this; o; o = o->_parent) {
    if (o == &ancestor) return true;
  }
  return false;
}

void SceneObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  _activeSelf = active;
  RefreshActivation();
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
  component->_owner = this;
  Component& added = *component;
  _components.push_back(std::move(component));
  added.UpdateLiveness();
  return added;
}

void SceneObject::RefreshActivation() {
  if (_scene && _scene->IsRunning()) {
    _scene->RefreshActivation(this);
    return;
  }
  // Nothing wakes outside a running scene, so no callback can change the tree under this walk.
  _activeInHierarchy = _activeSelf && (!_parent || _parent->_activeInHierarchy);
  for (const auto& component : _components) component->UpdateLiveness();
  for (const auto& child : _children) child->RefreshActivation();
}

void SceneObject::RefreshOwnActivation() {
  // From the chain itself, not the parent's cached flag: callbacks earlier in a walk may have
  // moved this object below one that the walk has not reached yet.
  bool active = true;
  for (const SceneObject* o = this; o && active; o = o->_parent) active = o->_activeSelf;
  _activeInHierarchy = active;
  // By index: callbacks may add components while we walk (removal waits for step 8).
  for (size_t i = 0; i < _components.size(); ++i) _components[i]->UpdateLiveness();
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  _scene = scene;
  for (auto& child : _children) child->SetSceneRecursive(scene);
}

void SceneObject::MarkDestroying() {
  _destroying = true;
  // By index: a stopped routine's frame runs code as it goes, which may add to this tree.
  for (size_t i = 0; i < _components.size(); ++i) {
    Component& component = *_components[i];
    component._destroying = true;
    if (_scene && component._awake) {
      if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) _scene->Routines().StopAll(*behaviour);
    }
  }
  for (size_t i = 0; i < _children.size(); ++i) _children[i]->MarkDestroying();
}

std::unique_ptr<SceneObject> SceneObject::DetachFromParent() {
  auto& siblings = _parent ? _parent->_children : _scene->_roots;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
  std::unique_ptr<SceneObject> self = std::move(*it);
  siblings.erase(it);
  _parent = nullptr;
  return self;
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorldPose) {
  if (parent == _parent) return;
  if (parent && parent->IsDescendantOf(*this)) return;  // would make a cycle
  const glm::vec3 worldPosition = _transform->Position();
  const glm::quat worldRotation = _transform->Rotation();
  if (!_parent && !_scene) return;  // a detached root has nobody holding it to move from
  Scene* scene = parent ? parent->_scene : _scene;
  std::unique_ptr<SceneObject> self = DetachFromParent();
  if (parent) {
    self->_parent = parent;
    parent->_children.push_back(std::move(self));
  } else {
    scene->_roots.push_back(std::move(self));
  }
  if (scene != _scene) SetSceneRecursive(scene);
  // A new chain above: whatever watches this subtree must look again.
  _transform->Changed();
  if (keepWorldPose) _transform->SetPositionAndRotation(worldPosition, worldRotation);
  RefreshActivation();
}

SceneObject& SceneObject::CreateChild(std::string childName) {
  return AdoptChild(std::make_unique<SceneObject>(std::move(childName)));
}

SceneObject& SceneObject::AdoptChild(std::unique_ptr<SceneObject> child) {
  SceneObject& adopted = *child;
  child->_parent = this;
  child->SetSceneRecursive(_scene);
  _children.push_back(std::move(child));
  adopted.RefreshActivation();
  return adopted;
}

}  // namespace airlift
