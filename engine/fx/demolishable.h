#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace airlift {

template <class C>
class TypeBuilder;
class RigidBody;
class SceneObject;

// Breaks its object into a grid of box fragments. The box is the object's BoxCollider (or
// the bounds of its other colliders, or its scaled unit cube); each fragment is a new root
// object with a BoxCollider and a RigidBody that keeps the velocity the object had at its
// place (linear plus angular), and the fragments' masses sum to the body's mass. The object
// itself is deactivated at once and destroyed at the end of the frame.
class Demolishable final : public Component {
 public:
  // Fragments wanted in all; the grid follows the box's proportions. Used when fragmentSize
  // is 0.
  int fragmentCount = 8;
  // Edge of a fragment, m; 0: derived from fragmentCount.
  float fragmentSize = 0.0f;
  // Total mass when the object has no RigidBody, kg.
  float massWithoutBody = 1.0f;

  // Called for each fragment as it is made (to add a renderer, for instance).
  std::function<void(SceneObject& fragment)> onFragment;

  // Breaks the object; a second call while it is going does nothing.
  void Demolish();
  bool IsDemolished() const { return _demolished; }
  // The fragments of the demolition, until this component goes with its object.
  const std::vector<Ref<SceneObject>>& Fragments() const { return _fragments; }

  static void Describe(TypeBuilder<Demolishable>& t);

 private:
  bool _demolished = false;
  std::vector<Ref<SceneObject>> _fragments;
};

}  // namespace airlift
