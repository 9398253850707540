#pragma once

#include <glm/vec2.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {
class Transform;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Utils {

// Pans its object over the horizontal plane while the primary pointer is dragged: in every frame
// in which the pointer moves, the object moves Speed * frame step along the horizontal part of
// the object's right/up axes opposite to the drag. Only the drag's direction counts, not its
// length. The height never changes; a drag whose horizontal part vanishes (an unrotated camera
// dragged straight up) moves nothing.
class BasicCameraController final : public airlift::Behaviour {
 public:
  // World units per second.
  float Speed = 1.0f;

  void Start() override;
  void Update() override;

  static void Describe(airlift::TypeBuilder<BasicCameraController>& t);

 private:
  // The pointer in screen fractions: (0, 0) bottom-left, (1, 1) top-right.
  glm::vec2 GetMousePos() const;

  airlift::Ref<airlift::Transform> _tr;
  glm::vec2 _previousPos{0.0f};
};

}  // namespace Template::Scripts::Utils
