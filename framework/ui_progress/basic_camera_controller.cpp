#include "framework/ui_progress/basic_camera_controller.h"

#include <glm/geometric.hpp>

#include "engine/core/engine.h"
#include "engine/core/screen.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/reflect/type_registry.h"

namespace Template::Scripts::Utils {

static const airlift::TypeRegistration<BasicCameraController> registration("BasicCameraController");

// Shorter than this the pan direction is noise, and normalising it would blow it up.
constexpr float kMinDirection = 1e-5f;

void BasicCameraController::Describe(airlift::TypeBuilder<BasicCameraController>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("Speed", &BasicCameraController::Speed);
}

glm::vec2 BasicCameraController::GetMousePos() const {
  const airlift::Engine* engine = GetEngine();
  const airlift::Input* input = engine ? engine->FindService<airlift::Input>() : nullptr;
  if (!input) return _previousPos;
  const airlift::Screen* screen = engine->FindService<airlift::Screen>();
  const glm::vec2 size = glm::max(glm::vec2(screen ? screen->size : airlift::Screen{}.size), glm::vec2(1.0f));
  return input->MousePosition() / size;
}

void BasicCameraController::Start() {
  _tr = &GetTransform();
  // In screen fractions like every later sample, so a drag already held at the start does not
  // begin with a jump between pixels and fractions.
  _previousPos = GetMousePos();
}

void BasicCameraController::Update() {
  const airlift::Engine* engine = GetEngine();
  const airlift::Input* input = engine ? engine->FindService<airlift::Input>() : nullptr;
  if (!input || !_tr) return;
  if (input->GetMouseButtonDown(0)) _previousPos = GetMousePos();
  if (!input->GetMouseButton(0)) return;

  const glm::vec2 p = GetMousePos();
  const glm::vec2 d = p - _previousPos;
  glm::vec3 v = _tr->Right() * -d.x + _tr->Up() * -d.y;
  v.y = 0.0f;
  const float length = glm::length(v);
  v = length > kMinDirection ? v / length : glm::vec3(0.0f);
  _tr->SetPosition(_tr->Position() + v * (engine->GetTime().DeltaTime() * Speed));
  _previousPos = p;
}

}  // namespace Template::Scripts::Utils
