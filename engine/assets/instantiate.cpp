/*
 * Copies object trees in two passes and hands the copies to a scene. CopyStructure walks the
 * original depth first, builds bare objects and components, and records each original with its
 * copy in a TreeRemap; CloneTree then copies the registered fields through that finished map. The
 * Instantiate overloads differ in how the root is placed: without a pose they adopt the clone
 * directly, with one they go through AdoptAt, which sets the root's local pose before
 * Scene::Adopt.
 */
#include "engine/assets/instantiate.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/assets/object_template.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

class TreeRemap final : public RefRemap {
 public:
  void Add(const Object& original, Object& copy) { _map.emplace(&original, &copy); }
  // An object with no entry maps to itself, which leaves references out of the tree unchanged.
  // Null has no entry either, so it comes back null.
  Object* Map(Object* original) const override {
    auto it = _map.find(original);
    return it == _map.end() ? original : it->second;
  }

 private:
  std::unordered_map<const Object*, Object*> _map;
};

// One component and its copy, queued by the first pass for the second. `type` is never null here,
// as a component without one is skipped before it is queued.
struct ComponentPair {
  const Component* original;
  Component* copy;
  const TypeInfo* type;
};

// First pass: objects and components, so that every copy exists before any field is copied
// (a reference may point at a later sibling).
std::unique_ptr<SceneObject> CopyStructure(const SceneObject& original, TreeRemap& remap,
                                           std::vector<ComponentPair>& components) {
  auto copy = std::make_unique<SceneObject>(original.name);
  copy->tag = original.tag;
  copy->layer = original.layer;
  const Transform& from = original.GetTransform();
  Transform& to = copy->GetTransform();
  to.SetLocalPosition(from.LocalPosition());
  to.SetLocalRotation(from.LocalRotation());
  to.SetLocalScale(from.LocalScale());
  copy->SetActive(original.ActiveSelf());
  remap.Add(original, *copy);
  // The loop below skips the transform, because the new object already has one, so the pair is
  // recorded here. Without it a reference to the original's transform would stay on the original.
  remap.Add(from, to);

  for (const auto& component : original.Components()) {
    if (component.get() == &from || component->IsDestroying()) continue;
    const TypeInfo* type = TypeRegistry::Instance().Find(*component);
    std::unique_ptr<Object> created = type ? type->Create() : nullptr;
    auto* made = dynamic_cast<Component*>(created.get());
    if (!made) {
      Log::Error(original.PathName() + ": a component of type " + (type ? type->Name() : std::string("(unregistered)")) +
                 " cannot be copied and is left out of the copy");
      continue;
    }
    // Ownership leaves `created` only once the cast has succeeded; on the path above it still owns
    // the object and deletes it.
    created.release();
    Component& added = copy->AddComponent(std::unique_ptr<Component>(made));
    added.SetEnabled(component->Enabled());
    remap.Add(*component, added);
    components.push_back({component.get(), &added, type});
  }
  for (const auto& child : original.Children()) {
    if (child->IsDestroying()) continue;
    copy->AdoptChild(CopyStructure(*child, remap, components));
  }
  return copy;
}

}  // namespace

std::unique_ptr<SceneObject> CloneTree(const SceneObject& original) {
  TreeRemap remap;
  std::vector<ComponentPair> components;
  auto copy = CopyStructure(original, remap, components);
  // The recursion shares one list, so this loop covers the components of the children too.
  for (const ComponentPair& pair : components) {
    pair.type->ForEachField([&](const FieldInfo& field) { field.copy(*pair.copy, *pair.original, remap); });
  }
  return copy;
}

SceneObject& Instantiate(const SceneObject& original, Scene& scene, SceneObject* parent) {
  return scene.Adopt(CloneTree(original), parent);
}

SceneObject& Instantiate(const ObjectTemplate& objectTemplate, Scene& scene, SceneObject* parent) {
  return Instantiate(objectTemplate.Root(), scene, parent);
}

SceneObject& Instantiate(const SceneObject& original, Scene& scene, const glm::vec3& position,
                         const glm::quat& rotation, SceneObject* parent) {
  return AdoptAt(CloneTree(original), scene, position, rotation, parent);
}

SceneObject& AdoptAt(std::unique_ptr<SceneObject> copy, Scene& scene, const glm::vec3& position,
                     const glm::quat& rotation, SceneObject* parent) {
  // The copy is detached still, so its local pose is the world pose relative to `parent`.
  Transform& transform = copy->GetTransform();
  if (parent) {
    const Transform& frame = parent->GetTransform();
    transform.SetLocalPosition(frame.InverseTransformPoint(position));
    // A world rotation is the parent's times the local one, so the parent's is undone from the
    // left. With the parent turned 90 degrees about y and 120 wanted about the same axis, the
    // local turn is 30.
    transform.SetLocalRotation(glm::inverse(frame.Rotation()) * rotation);
  } else {
    transform.SetLocalPosition(position);
    transform.SetLocalRotation(rotation);
  }
  return scene.Adopt(std::move(copy), parent);
}

SceneObject& Instantiate(const ObjectTemplate& objectTemplate, Scene& scene, const glm::vec3& position,
                         const glm::quat& rotation, SceneObject* parent) {
  return Instantiate(objectTemplate.Root(), scene, position, rotation, parent);
}

}  // namespace airlift
