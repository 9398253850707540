/*
 * Turns a mouse drag into a single push on a rigid body and its rope, and loads the scene again on
 * a key or a button. Update follows one drag from press to release through _aiming and _pressedAt,
 * then has ForceForDrag turn the distance into a force.
 */
#include "app/sandbox/sandbox_controller.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/reflect/type_registry.h"
#include "engine/rope/rope_actor.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"

namespace airlift {
namespace {
const TypeRegistration<SandboxController> registration("SandboxController");
}  // namespace

void SandboxController::Describe(TypeBuilder<SandboxController>& t) {
  t.Base<Behaviour>();
  t.Field("handle", &SandboxController::handle);
  t.Field("rope", &SandboxController::rope);
  t.Field("ropeFollow", &SandboxController::ropeFollow);
  t.Field("shootForce", &SandboxController::shootForce);
  t.Field("maxDrag", &SandboxController::maxDrag);
  t.Field("resetButton", &SandboxController::resetButton);
  t.Method("ResetScene", &SandboxController::ResetScene);
}

void SandboxController::Awake() {
  if (Scene* scene = GetScene()) scene->Service<Physics>().autoSimulation = false;
}

void SandboxController::Start() {
  if (resetButton) resetButton->AddListener([this] { ResetScene(); });
}

glm::vec3 SandboxController::ForceForDrag(glm::vec2 drag) const {
  glm::vec3 force(drag * shootForce, 0.0f);
  const float length = glm::length(drag);
  // Scaling the finished vector keeps its direction. With the defaults, a drag of (600, 800) is
  // 1000 pixels long, so its force (720, 960, 0) is multiplied by 0.4 to (288, 384, 0). A maxDrag
  // of 0 or less sets no limit.
  if (maxDrag > 0.0f && length > maxDrag) force *= maxDrag / length;
  return force;
}

void SandboxController::ResetScene() {
  Scene* scene = GetScene();
  Engine* engine = GetEngine();
  if (!scene || !engine) return;
  if (scene->Path().empty()) {
    Log::Error("sandbox: the scene was built in code and cannot be loaded again");
    return;
  }
  engine->Scenes().LoadScene(scene->Path());
}

void SandboxController::Update() {
  Engine* engine = GetEngine();
  const Input* input = engine ? engine->FindService<Input>() : nullptr;
  if (!input) return;
  if (input->GetKeyDown(Key::R)) {
    ResetScene();
    return;
  }
  const glm::vec2 pointer = input->MousePosition();
  if (input->GetMouseButtonDown(0)) {
    // Only the press decides: a drag begun off the UI still throws when it is released over it.
    _aiming = !EventSystem::Of(*GetScene()).IsPointOverUi(pointer);
    _pressedAt = pointer;
  }
  if (input->GetMouseButtonUp(0) && _aiming) {
    _aiming = false;
    if (!handle) return;
    _lastForce = ForceForDrag(pointer - _pressedAt);
    ++_throws;
    // A held handle is let go by its first throw.
    handle->isKinematic = false;
    handle->WakeUp();
    handle->AddForce(_lastForce, ForceMode::Force);
    // Force over mass is the handle's acceleration, and the rope gets a share of it: 120 N on 2 kg
    // with ropeFollow 0.8 gives 48 m/s². The mass test guards the division.
    if (rope && handle->mass > 0.0f) rope->AddForce(_lastForce * (ropeFollow / handle->mass), ForceMode::Acceleration);
  }
}

}  // namespace airlift
