#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/behaviour.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace airlift {

Scene::Scene(Engine& engine, std::string name, std::string path, int buildIndex)
    : _engine(engine), _name(std::move(name)), _path(std::move(path)), _buildIndex(buildIndex),
      _routines(engine.GetTime()) {
  // Room for what a level destroys in one frame (a demolition, a ragdoll's rig) and the walks.
  constexpr size_t kRoom = 256;
  // A level's behaviours, with the ropes and pieces play adds.
  _behaviours.reserve(4 * kRoom);
  _pendingObjects.reserve(kRoom);
  _pendingComponents.reserve(kRoom);
  _destroyingObjects.reserve(kRoom);
  _destroyingComponents.reserve(kRoom);
  _activationWalk.reserve(kRoom);
  _destroyWalk.reserve(kRoom);
}

Scene::~Scene() {
  // Tear down while the services still exist: components unhook from them as they go.
  while (!_roots.empty()) DestroyNow(*_roots.back());
  _services.Clear();
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
  return Adopt(std::make_unique<SceneObject>(std::move(name)), parent);
}

SceneObject& Scene::Adopt(std::unique_ptr<SceneObject> tree, SceneObject* parent) {
  if (parent) return parent->AdoptChild(std::move(tree));
  SceneObject& adopted = *tree;
  tree->_parent = nullptr;
  tree->SetSceneRecursive(this);
  _roots.push_back(std::move(tree));
  adopted.RefreshActivation();
  return adopted;
}

void Scene::Run() {
  if (_running) return;
  _running = true;
  RefreshActivation(nullptr);
}

namespace {
void AppendSubtree(SceneObject& o, std::vector<Ref<SceneObject>>& out) {
  out.emplace_back(&o);
  for (const auto& child : o.Children()) AppendSubtree(*child, out);
}
}  // namespace

void Scene::RefreshActivation(SceneObject* top) {
  // Awake and OnEnable may re-parent, add or destroy objects, so the subtree is listed before
  // any callback runs and each listed object is visited once, if it still exists and still
  // belongs to the subtree. Objects moved or added elsewhere were refreshed where they landed.
  // Nested walks (started by those callbacks) append their own range after this one's.
  const size_t begin = _activationWalk.size();
  if (top) {
    AppendSubtree(*top, _activationWalk);
  } else {
    for (const auto& root : _roots) AppendSubtree(*root, _activationWalk);
  }
  const size_t end = _activationWalk.size();
  const Ref<SceneObject> anchor(top);
  for (size_t i = begin; i < end; ++i) {
    SceneObject* o = _activationWalk[i].Get();
    if (!o || o->GetScene() != this) continue;
    if (top && (!anchor || !o->IsDescendantOf(*top))) continue;
    o->RefreshOwnActivation();
  }
  _activationWalk.resize(begin);
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

namespace {
void CollectTagged(SceneObject& o, std::string_view tag, std::vector<SceneObject*>& out) {
  if (!o.ActiveInHierarchy()) return;
  if (o.tag == tag) out.push_back(&o);
  for (const auto& child : o.Children()) CollectTagged(*child, tag, out);
}
}  // namespace

std::vector<SceneObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (const auto& root : _roots) CollectTagged(*root, tag, out);
  return out;
}

SceneObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& root : _roots) {
    if (root->name != first) continue;
    if (slash == std::string_view::npos) return root.get();
    if (SceneObject* found = root->FindChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void Scene::Destroy(SceneObject& object) {
  if (object._destroying) return;
  object.MarkDestroying();
  _pendingObjects.emplace_back(&object);
}

void Scene::Destroy(Component& component) {
  if (component._destroying) return;
  if (dynamic_cast<Transform*>(&component)) {
    Log::Error(component.Name() + ": a Transform cannot be destroyed on its own; destroy the object");
    return;
  }
  component._destroying = true;
  if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) _routines.StopAll(*behaviour);
  _pendingComponents.emplace_back(&component);
}

void Scene::ApplyDestructions() {
  // Destruction callbacks may request more destructions; keep going until none are left.
  while (!_pendingComponents.empty() || !_pendingObjects.empty()) {
    // Swapped with the lists of the last round, so that both keep their room from frame to frame.
    _destroyingComponents.swap(_pendingComponents);
    for (auto& ref : _destroyingComponents) {
      if (Component* c = ref.Get()) DestroyNow(*c);
    }
    _destroyingComponents.clear();
    _destroyingObjects.swap(_pendingObjects);
    for (auto& ref : _destroyingObjects) {
      if (SceneObject* o = ref.Get()) DestroyNow(*o);
    }
    _destroyingObjects.clear();
  }
  std::erase(_behaviours, nullptr);
}

void Scene::UnregisterBehaviour(Behaviour& behaviour) {
  auto it = std::find(_behaviours.begin(), _behaviours.end(), &behaviour);
  if (it != _behaviours.end()) *it = nullptr;
}

namespace {
// Children first, so a parent's OnDestroy still finds its children intact.
void AppendChildrenFirst(SceneObject& o, std::vector<Ref<SceneObject>>& out) {
  for (const auto& child : o.Children()) AppendChildrenFirst(*child, out);
  out.emplace_back(&o);
}
}  // namespace

void Scene::SendTreeDestroyCallbacks(SceneObject& top, std::vector<Ref<SceneObject>>& listed) {
  // OnDisable and OnDestroy may move objects into or out of the tree, so each round lists the
  // tree before any callback runs and calls every listed object that still exists, wherever
  // it is now. Objects moved in are met by the next round; the walk ends when one calls nobody.
  // Each round is listed at the end of `listed` and walked by index there: a callback may
  // append to it.
  const Ref<SceneObject> anchor(&top);
  bool called = true;
  while (called && anchor) {
    called = false;
    const size_t begin = listed.size();
    AppendChildrenFirst(top, listed);
    const size_t end = listed.size();
    for (size_t k = begin; k < end; ++k) {
      SceneObject* o = listed[k].Get();
      if (!o) continue;
      if (!o->_destroying) o->MarkDestroying();  // moved in by a callback: it goes with the tree
      // By index: callbacks may add components, which are called in turn.
      for (size_t i = 0; i < o->Components().size(); ++i) {
        Component& c = *o->Components()[i];
        if (c._destroyCallbacksSent) continue;
        c.SendDestroyCallbacks();
        called = true;
      }
    }
  }
}

void Scene::DestroyNow(SceneObject& object) {
  object.MarkDestroying();
  // The objects called are listed at the end of the walk, which keeps its room from one
  // destruction to the next; a nested destruction lists its own after them.
  const size_t begin = _destroyWalk.size();
  SendTreeDestroyCallbacks(object, _destroyWalk);
  const size_t end = _destroyWalk.size();
  // Walked by hand: the look-ups skip components marked as being destroyed, which by now are all.
  auto unregister = [this](auto& self, SceneObject& o) -> void {
    for (const auto& c : o.Components()) {
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) UnregisterBehaviour(*b);
    }
    for (const auto& child : o.Children()) self(self, *child);
  };
  unregister(unregister, object);
  std::unique_ptr<SceneObject> owned = object.DetachFromParent();
  owned.reset();
  // Objects a callback moved out of the tree were asked to go with it: they go now.
  for (size_t k = begin; k < end; ++k) {
    SceneObject* o = _destroyWalk[k].Get();
    if (Scene* home = o ? o->GetScene() : nullptr) home->DestroyNow(*o);
  }
  _destroyWalk.erase(_destroyWalk.begin() + static_cast<std::ptrdiff_t>(begin), _destroyWalk.end());
}

void Scene::DestroyNow(Component& component) {
  SceneObject& owner = component.Owner();
  component.SendDestroyCallbacks();
  if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) UnregisterBehaviour(*behaviour);
  auto it = std::find_if(owner._components.begin(), owner._components.end(),
                         [&](const auto& p) { return p.get() == &component; });
  if (it != owner._components.end()) owner._components.erase(it);
}

void Destroy(SceneObject* object) {
  if (!object) return;
  if (Scene* scene = object->GetScene()) {
    scene->Destroy(*object);
    return;
  }
  // Outside a scene only a child can go at once: a detached root belongs to whoever built it.
  if (object->Parent()) {
    object->DetachFromParent().reset();
  } else {
    Log::Error(object->name + ": a detached root cannot be destroyed; release its owner instead");
  }
}

void Destroy(Component* component) {
  if (!component) return;
  if (Scene* scene = component->GetScene()) scene->Destroy(*component);
}

}  // namespace airlift
