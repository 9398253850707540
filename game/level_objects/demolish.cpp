/*
 * Start looks up the body, the Demolishable and the first handle holder, and installs the callback
 * that dresses each fragment. FixedUpdate then keeps the latest speed, and OnCollisionEnter tests
 * both that record and the current speed, because the impact may already have slowed the body by
 * the time the callback runs.
 */
#include "game/level_objects/demolish.h"

#include "engine/core/scene_object.h"
#include "engine/fx/demolishable.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/mesh_renderer.h"
#include "game/level_objects/i_handle_holder.h"

static const airlift::TypeRegistration<Demolish> registration("Demolish");

void Demolish::Describe(airlift::TypeBuilder<Demolish>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_destroySpeed", &Demolish::_destroySpeed);
  t.Field("_ifAttachedDontDestroy", &Demolish::_ifAttachedDontDestroy);
}

void Demolish::Start() {
  _rigidBody = airlift::Ref<airlift::RigidBody>(Owner().GetComponent<airlift::RigidBody>());
  _rayRigid = airlift::Ref<airlift::Demolishable>(Owner().GetComponent<airlift::Demolishable>());
  _hook = nullptr;
  for (auto* component : Owner().GetComponentsInChildren<airlift::Component>()) {
    if (dynamic_cast<IHandleHolder*>(component)) {
      _hook = airlift::Ref<airlift::Component>(component);
      break;
    }
  }
  // A callback that is already set is kept. The colour is captured by value, so the callback does
  // not depend on this object's renderer still existing when fragments appear.
  if (_rayRigid && !_rayRigid->onFragment) {
    // Fragments look like the piece they came from.
    const auto* look = Owner().GetComponent<airlift::MeshRenderer>();
    const airlift::Color color = look ? look->color : airlift::Color{};
    _rayRigid->onFragment = [color](airlift::SceneObject& fragment) {
      // A fragment is an unscaled object whose collider carries its size; the box mesh is a
      // unit cube, so the size moves into the scale to draw the piece as big as it collides.
      if (auto* box = fragment.GetComponent<airlift::BoxCollider>()) {
        fragment.GetTransform().SetLocalScale(box->size);
        box->size = glm::vec3(1.0f);
      }
      auto& renderer = fragment.AddComponent<airlift::MeshRenderer>();
      renderer.mesh = airlift::MeshKind::Box;
      renderer.color = color;
    };
  }
}

// The reference is held as a Component, since IHandleHolder is not one, so the interface has to be
// recovered by a cast on every call.
IHandleHolder* Demolish::Hook() const { return _hook ? dynamic_cast<IHandleHolder*>(_hook.Get()) : nullptr; }

void Demolish::FixedUpdate() {
  if (_rigidBody) _previousSpeed = glm::length(_rigidBody->Velocity());
}

void Demolish::OnCollisionEnter(const airlift::Collision&) {
  if (_ifAttachedDontDestroy) {
    if (IHandleHolder* hook = Hook(); hook && hook->WasAttached()) return;
  }
  if (!_rigidBody || !_rayRigid) return;
  const float speed = glm::length(_rigidBody->Velocity());
  // With the default threshold of 5, a body recorded at 7 m/s and slowed to 1 m/s by the hit still
  // breaks.
  if (speed >= _destroySpeed || _previousSpeed >= _destroySpeed) _rayRigid->Demolish();
}
