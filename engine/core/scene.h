#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/service_list.h"

namespace airlift {

class Behaviour;
class Engine;

// Per-scene state of a subsystem (the physics world, tweens, canvases). Created on first use
// and destroyed with the scene, after its objects.
class SceneService {
 public:
  virtual ~SceneService() = default;
};

// The root objects of one loaded scene and everything that lives as long as it does.
class Scene {
 public:
  Scene(Engine& engine, std::string name, std::string path = {}, int buildIndex = -1);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& GetEngine() const { return _engine; }
  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& Path() const { return _path; }
  int BuildIndex() const { return _buildIndex; }

  const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return _roots; }
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  // Adds a detached tree as a root (or under `parent`) and wakes it when the scene runs.
  SceneObject& Adopt(std::unique_ptr<SceneObject> tree, SceneObject* parent = nullptr);

  // While a scene is being built its objects get no callbacks; Run() wakes them in order.
  bool IsRunning() const { return _running; }
  void Run();

  // Every component of kind T on active objects, roots in order, each depth first.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    ForEachObjectOfType<T>([&out](T& t) { out.push_back(&t); }, includeInactive);
    return out;
  }
  // The same components handed to `visit` in the same order, without a list; `visit` keeps
  // to SceneObject::ForEachComponentInChildren's rule.
  template <class T, class Visit>
  void ForEachObjectOfType(Visit&& visit, bool includeInactive = false) const {
    for (const auto& root : _roots) root->ForEachComponentInChildren<T>(visit, includeInactive);
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& root : _roots) {
      if (T* found = root->GetComponentInChildren<T>(includeInactive)) return found;
    }
    return nullptr;
  }
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // A root by name, then names below it: "Rig/Hips".
  SceneObject* Find(std::string_view path) const;

  // Takes effect at step 8 of the frame; from the call on the target gets no further frame
  // callbacks and its routines stop. Outside a running frame it still waits for the next one.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  void ApplyDestructions();

  RoutineScheduler& Routines() { return _routines; }

  template <class T>
  T& Service() {
    return _services.FindOrCreate<T>(*this);
  }
  template <class T>
  T* FindService() const {
    return _services.Find<T>();
  }

  // Behaviours in the order they woke; the frame loop walks this list by index.
  const std::vector<Behaviour*>& Behaviours() const { return _behaviours; }

 private:
  friend class SceneObject;
  friend class Component;
  void RegisterBehaviour(Behaviour& behaviour) { _behaviours.push_back(&behaviour); }
  void UnregisterBehaviour(Behaviour& behaviour);
  // Brings the liveness of every component below `top` (null: the whole scene) in line with
  // activation, sending Awake, OnEnable and OnDisable.
  void RefreshActivation(SceneObject* top);
  // Destruction callbacks to every component of the tree below `top` that has not had them;
  // `listed` receives every object the walk met.
  // Appends every object it called to `listed`.
  static void SendTreeDestroyCallbacks(SceneObject& top, std::vector<Ref<SceneObject>>& listed);
  void DestroyNow(SceneObject& object);
  void DestroyNow(Component& component);

  Engine& _engine;
  std::string _name;
  std::string _path;
  int _buildIndex;
  bool _running = false;
  std::vector<std::unique_ptr<SceneObject>> _roots;
  std::vector<Behaviour*> _behaviours;
  std::vector<Ref<SceneObject>> _pendingObjects;
  std::vector<Ref<Component>> _pendingComponents;
  std::vector<Ref<SceneObject>> _destroyingObjects;  // the round ApplyDestructions is working on
  std::vector<Ref<Component>> _destroyingComponents;
  std::vector<Ref<SceneObject>> _activationWalk;  // the walks in progress, outermost first
  std::vector<Ref<SceneObject>> _destroyWalk;     // what DestroyNow calls go through, likewise
  RoutineScheduler _routines;
  ServiceList<SceneService> _services;
};

// Destroys through the target's scene; a target outside any scene is deleted at once.
void Destroy(SceneObject* object);
void Destroy(Component* component);

}  // namespace airlift
