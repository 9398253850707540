#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/color.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace airlift {

template <class C>
class TypeBuilder;

// Lays the RopeActor on its object out from `start` to `end` (world positions when the scene
// wakes), through `via` when it is set, so that the rope can start slack. Control point 0 is
// at `start` and the last one at `end`, for the attachments to name (group 0, and 1 or 2 with
// `via`). Goes before the RopeActor on the object, so the rope is built from it.
class SandboxRope final : public Behaviour {
 public:
  Ref<Transform> start;
  Ref<Transform> end;
  Ref<Transform> via;
  float thickness = 0.06f;     // particle radius, m
  float resolution = 0.5f;     // particles per diameter along the rope
  float particleMass = 0.02f;  // kg
  int phase = 1;               // colliders of another phase stop the rope
  Color color{0.96f, 0.78f, 0.3f, 1.0f};
  // Makes the object's attachment of the last control point pull both ways (a dynamic attachment):
  // a data file cannot say so itself, as an attachment's "type" field collides with the
  // component's own "type" key.
  bool dynamicEnd = false;

  static void Describe(TypeBuilder<SandboxRope>& t);

 protected:
  void Awake() override;
};

}  // namespace airlift
