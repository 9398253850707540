#include "game/flow/camera_fit.h"

#include <cmath>

#include <glm/trigonometric.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/screen.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/camera.h"

static const airlift::TypeRegistration<CameraFit> registration("CameraFit");

void CameraFit::Describe(airlift::TypeBuilder<CameraFit>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("referenceAspect", &CameraFit::referenceAspect);
}

float CameraFit::FieldOfViewFor(float fieldOfView, float referenceAspect, float aspect) {
  if (!(aspect > 0.0f) || !(referenceAspect > 0.0f) || aspect >= referenceAspect) return fieldOfView;
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f) * referenceAspect / aspect;
  return glm::degrees(2.0f * std::atan(halfHeight));
}

void CameraFit::Awake() {
  if (const auto* camera = Owner().GetComponent<airlift::Camera>()) _authoredFieldOfView = camera->fieldOfView;
  Fit();
}

void CameraFit::Fit() {
  auto* camera = Owner().GetComponent<airlift::Camera>();
  const airlift::Engine* engine = GetEngine();
  const airlift::Screen* screen = engine ? engine->FindService<airlift::Screen>() : nullptr;
  if (!camera || !screen || screen->size.y <= 0) return;
  camera->fieldOfView = FieldOfViewFor(_authoredFieldOfView, referenceAspect,
                                       static_cast<float>(screen->size.x) / static_cast<float>(screen->size.y));
}
