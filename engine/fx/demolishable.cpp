/*
 * Breaks an object into a grid of box fragments that together fill its volume and carry on its
 * motion. Demolish picks the box to split, chooses the cells per axis, copies the body's state,
 * deactivates the object, builds the pieces and finally destroys the original. It works once per
 * component.
 */
#include "engine/fx/demolishable.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<Demolishable> registration("Demolishable");
// Fragments per axis stay within this, so a bad field cannot flood the scene.
constexpr int kMaxPerAxis = 16;
}  // namespace

void Demolishable::Describe(TypeBuilder<Demolishable>& t) {
  t.Base<Component>()
      .Field("fragmentCount", &Demolishable::fragmentCount)
      .Field("fragmentSize", &Demolishable::fragmentSize)
      .Field("massWithoutBody", &Demolishable::massWithoutBody)
      .Method("Demolish", &Demolishable::Demolish);
}

void Demolishable::Demolish() {
  Scene* scene = GetScene();
  // Without a scene the flag stays unset, so a later call can still succeed.
  if (_demolished || !scene || Owner().IsDestroying()) return;
  // Set before any callback can run, so a nested call returns at once.
  _demolished = true;
  SceneObject& object = Owner();
  const Transform& t = object.GetTransform();

  // The box to break, in the object's rotated frame (world units).
  glm::vec3 center = t.Position();
  glm::quat rotation = t.Rotation();
  glm::vec3 size = glm::abs(t.LossyScale());
  std::shared_ptr<PhysicsMaterial> material;
  if (auto* box = object.GetComponent<BoxCollider>()) {
    center = t.TransformPoint(box->center);
    // A mirrored (negative) scale would give negative sizes, hence abs.
    size = glm::abs(box->size * t.LossyScale());
    material = box->material;
  } else if (auto colliders = object.GetComponentsInChildren<Collider>(); !colliders.empty()) {
    // Starts inside out, so the first collider's bounds replace both corners.
    glm::vec3 lower(INFINITY), upper(-INFINITY);
    for (Collider* c : colliders) {
      glm::vec3 lo, hi;
      c->WorldBounds(lo, hi);
      lower = glm::min(lower, lo);
      upper = glm::max(upper, hi);
    }
    center = 0.5f * (lower + upper);
    size = upper - lower;
    // The merged bounds lie along the world axes, so the object's rotation no longer applies to
    // them.
    rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    material = colliders.front()->material;
  }
  // A flat side would make the volume below zero and the division by it infinite.
  size = glm::max(size, glm::vec3(1e-3f));

  glm::ivec3 cells(1);
  if (fragmentSize > 0.0f) {
    // Rounded to whole pieces: a 2 x 1 x 0.2 box at size 0.5 gives 4, 2 and 0, and the clamp below
    // lifts the 0 to 1.
    for (int i = 0; i < 3; ++i) cells[i] = static_cast<int>(std::lround(size[i] / fragmentSize));
  } else {
    // Cubes as near equal as the proportions allow: n_i = size_i * cbrt(count / volume).
    const float perMetre = std::cbrt(static_cast<float>(std::max(1, fragmentCount)) / (size.x * size.y * size.z));
    for (int i = 0; i < 3; ++i) cells[i] = static_cast<int>(std::lround(size[i] * perMetre));
  }
  cells = glm::clamp(cells, glm::ivec3(1), glm::ivec3(kMaxPerAxis));
  const int total = cells.x * cells.y * cells.z;
  // Divides the real size by the final cell counts, so the pieces fill the box exactly even after
  // rounding or clamping.
  const glm::vec3 piece = size / glm::vec3(cells);

  RigidBody* body = object.GetComponent<RigidBody>();
  const float mass = body ? body->mass : massWithoutBody;
  const glm::vec3 velocity = body ? body->Velocity() : glm::vec3(0.0f);
  const glm::vec3 spin = body ? body->AngularVelocity() : glm::vec3(0.0f);
  const glm::vec3 spinCenter = body ? body->WorldCenterOfMass() : center;
  const bool kinematic = body && body->isKinematic;
  const bool gravity = !body || body->useGravity;
  const float drag = body ? body->drag : 0.0f;
  const float angularDrag = body ? body->angularDrag : 0.05f;

  // Out of the world at once, so the fragments do not meet it in a later step of this frame.
  object.SetActive(false);
  int made = 0;
  for (int x = 0; x < cells.x; ++x) {
    for (int y = 0; y < cells.y; ++y) {
      for (int z = 0; z < cells.z; ++z) {
        // Cell centre measured from the box centre: 4 cells over 2 metres sit at -0.75, -0.25,
        // 0.25 and 0.75.
        const glm::vec3 local = (glm::vec3(x, y, z) + 0.5f) * piece - 0.5f * size;
        const glm::vec3 position = center + rotation * local;
        SceneObject& fragment = scene->CreateObject(object.name + " fragment " + std::to_string(made));
        fragment.layer = object.layer;
        fragment.tag = object.tag;
        // Placed before any component is added, since adding one may wake it at once.
        fragment.GetTransform().SetPositionAndRotation(position, rotation);
        auto& collider = fragment.AddComponent<BoxCollider>();
        collider.size = piece;
        collider.material = material;
        auto& fragmentBody = fragment.AddComponent<RigidBody>();
        // Equal shares keep the total: 12 over 8 pieces is 1.5 each.
        fragmentBody.mass = mass / static_cast<float>(total);
        fragmentBody.isKinematic = kinematic;
        fragmentBody.useGravity = gravity;
        fragmentBody.drag = drag;
        fragmentBody.angularDrag = angularDrag;
        // Each piece carries on as the point of the whole body it was.
        fragmentBody.SetVelocity(velocity + glm::cross(spin, position - spinCenter));
        fragmentBody.SetAngularVelocity(spin);
        _fragments.emplace_back(&fragment);
        // Called once the piece is fully set up, so the callback can override any of these values.
        if (onFragment) onFragment(fragment);
        ++made;
      }
    }
  }
  // Last, because the loop still reads the object's name, layer and tag.
  scene->Destroy(object);
}

}  // namespace airlift
