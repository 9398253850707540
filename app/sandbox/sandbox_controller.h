#pragma once

#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"

namespace airlift {

template <class C>
class TypeBuilder;
class Button;
class RigidBody;
class RopeActor;

// The rope sandbox's rules: a drag on the screen and its release throw the handle with a
// force along the drag (screen x to world x, screen y to world y), the reset button or key R
// loads the scene again. Presses that start over the UI do not aim. A kinematic handle (held
// in place) becomes dynamic at its first throw.
//
// It also switches the scene's physics to coupled stepping (Physics::autoSimulation off), so
// the scene's FixedStepUpdater advances ropes and bodies together.
class SandboxController final : public Behaviour {
 public:
  Ref<RigidBody> handle;
  // The rope is swung along with the handle: each particle gets `ropeFollow` times the
  // handle's change of velocity. Pulling the handle alone would push it into the rope
  // above it, which holds its length both ways.
  Ref<RopeActor> rope;
  float ropeFollow = 0.8f;
  float shootForce = 1.2f;  // N per pixel of drag, applied for one physics step
  float maxDrag = 400.0f;   // pixels; a longer drag throws as hard, in its own direction
  Ref<Button> resetButton;

  // The force of the last throw (N, world) and how many throws there were.
  glm::vec3 LastThrowForce() const { return _lastForce; }
  int Throws() const { return _throws; }
  bool IsAiming() const { return _aiming; }
  // The force a drag of `drag` pixels throws with.
  glm::vec3 ForceForDrag(glm::vec2 drag) const;

  // Loads this scene again at the end of the frame.
  void ResetScene();

  static void Describe(TypeBuilder<SandboxController>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  glm::vec2 _pressedAt{0.0f};
  glm::vec3 _lastForce{0.0f};
  int _throws = 0;
  bool _aiming = false;
};

}  // namespace airlift
