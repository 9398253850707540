#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace airlift {

class Scene;

// A node of a scene: name, tag, layer, activation, one Transform (always its first
// component), further components in order and children in order. Owned by its parent or, for
// a root, by its Scene; an object built outside any scene (a template's prototype) is owned by
// whoever built it and never receives callbacks.
//
// Look-ups return raw pointers for use within the current call; keep a Ref beyond it.
class SceneObject final : public Object {
 public:
  explicit SceneObject(std::string name = "Object");
  ~SceneObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;

  Transform& GetTransform() const { return *_transform; }
  Scene* GetScene() const { return _scene; }
  SceneObject* Parent() const { return _parent; }
  const std::vector<std::unique_ptr<SceneObject>>& Children() const { return _children; }
  // Room for `more` children beyond the present ones, so that adding them allocates nothing.
  void ReserveChildren(size_t more) { _children.reserve(_children.size() + more); }
  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }
  // Children by name, one level per '/' ("Hips/Hand"); null when a step does not exist.
  SceneObject* FindChild(std::string_view path) const;
  // Path of names from the root of its tree ("Rig/Hips/Hand").
  std::string PathName() const;
  bool IsDescendantOf(const SceneObject& ancestor) const;
  bool IsDestroying() const { return _destroying; }

  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const { return _activeInHierarchy; }
  // Deactivating stops the routines of every behaviour below and sends OnDisable.
  void SetActive(bool active);

  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    return static_cast<T&>(AddComponent(std::unique_ptr<Component>(new T(std::forward<Args>(args)...))));
  }
  Component& AddComponent(std::unique_ptr<Component> component);

  // First component of kind T (subclasses included), or null.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : _components) {
      if (c->IsDestroying()) continue;
      if (auto* t = As<T>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&out](T& t) { out.push_back(&t); });
    return out;
  }
  // This object's components, then its children's depth first, in hierarchy order.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachComponentInChildren<T>([&out](T& t) { out.push_back(&t); }, includeInactive);
    return out;
  }
  // The components the two above list, in their order, handed to `visit` without building the
  // list (code that runs in a frame allocates nothing). `visit` may destroy, which waits for
  // the frame's end, but must add no component or child to the objects it walks.
  template <class T, class Visit>
  void ForEachComponent(Visit&& visit) const {
    for (const auto& c : _components) {
      if (c->IsDestroying()) continue;
      if (auto* t = As<T>(c.get())) visit(*t);
    }
  }
  template <class T, class Visit>
  void ForEachComponentInChildren(Visit&& visit, bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return;
    ForEachComponent<T>(visit);
    for (const auto& child : _children) child->ForEachComponentInChildren<T>(visit, includeInactive);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (const auto& child : _children) {
      if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->_parent) {
      if (T* found = o->GetComponent<T>()) return found;
    }
    return nullptr;
  }

  // Moves this object under `parent` (null: a root of the scene it is in).
  void SetParent(SceneObject* parent, bool keepWorldPose = true);
  // Builds a new child (owned by this object) and returns it.
  SceneObject& CreateChild(std::string childName);
  // Adopts a detached tree as the last child.
  SceneObject& AdoptChild(std::unique_ptr<SceneObject> child);

 private:
  // `c` as a T, or null. A final class has no subclasses, so its exact type answers: bodies,
  // joints and colliders are looked up on the physics step's hot paths, and comparing the
  // type is far cheaper than walking the class tree.
  template <class T>
  static T* As(Component* c) {
    if constexpr (std::is_final_v<T>) {
      return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
    } else {
      return dynamic_cast<T*>(c);
    }
  }

  friend class Scene;
  friend class Transform;
  friend class Component;
  friend void Destroy(SceneObject* object);

  std::unique_ptr<SceneObject> DetachFromParent();
  // Recomputes activeInHierarchy below and sends Awake/OnEnable/OnDisable as liveness changes.
  void RefreshActivation();
  // The same for this object alone; its scene's walk calls it once per object of the subtree.
  void RefreshOwnActivation();
  void SetSceneRecursive(Scene* scene);
  void MarkDestroying();

  Transform* _transform = nullptr;
  Scene* _scene = nullptr;
  SceneObject* _parent = nullptr;
  std::vector<std::unique_ptr<Component>> _components;
  std::vector<std::unique_ptr<SceneObject>> _children;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  bool _destroying = false;
};

}  // namespace airlift
