/*
 * Connects the Camera component to the rest of the engine: its data fields, the search for a
 * scene's main camera, and the conversions between screen and world. The conversions hold no maths
 * of their own; each takes a fresh snapshot from ToRenderCamera and the current PixelSize and
 * passes them to the camera maths functions, so changes to the fields or the transform take effect
 * at the next call.
 */
#include "engine/render/camera.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "engine/render/drawable.h"

namespace airlift {
namespace {

const TypeRegistration<Camera> registration("Camera");

// Found depth first so that a tagged child camera under an untagged root still counts.
Camera* FindTaggedCamera(const SceneObject& object) {
  if (!object.ActiveInHierarchy()) return nullptr;
  if (object.tag == "MainCamera") {
    // A tagged object without an enabled camera does not end the search; its children are still
    // tried.
    if (Camera* camera = object.GetComponent<Camera>(); camera && camera->Enabled()) return camera;
  }
  for (const auto& child : object.Children()) {
    if (Camera* found = FindTaggedCamera(*child)) return found;
  }
  return nullptr;
}

}  // namespace

void Camera::Describe(TypeBuilder<Camera>& t) {
  // Links the look-ups to Component's description. A field left out of the list below is neither
  // read from data files nor copied when a tree is instantiated.
  t.Base<Component>();
  t.Field("fieldOfView", &Camera::fieldOfView);
  t.Field("nearClipPlane", &Camera::nearClipPlane);
  t.Field("farClipPlane", &Camera::farClipPlane);
  t.Field("orthographic", &Camera::orthographic);
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("backgroundColor", &Camera::backgroundColor);
  t.Field("horizonColor", &Camera::horizonColor);
  t.Field("fogStart", &Camera::fogStart);
  t.Field("fogEnd", &Camera::fogEnd);
  t.Field("depthTextureMode", &Camera::depthTextureMode);
}

Camera* Camera::Main(const Scene& scene) {
  for (const auto& root : scene.Roots()) {
    if (Camera* found = FindTaggedCamera(*root)) return found;
  }
  return nullptr;
}

glm::vec2 Camera::PixelSize() const {
  const Engine* engine = GetEngine();
  const Screen* screen = engine ? engine->FindService<Screen>() : nullptr;
  // Without an engine or a Screen service, a default-built Screen supplies the size, so the
  // conversions still have a viewport to work with.
  return glm::vec2(screen ? screen->size : Screen().size);
}

float Camera::Aspect() const { return CameraAspect(ToRenderCamera(), PixelSize()); }

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
  return WorldToScreen(ToRenderCamera(), PixelSize(), world);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  return ScreenToWorld(ToRenderCamera(), PixelSize(), screen);
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen) const {
  // The qualifier is needed: inside the class the plain name finds this member, which hides the
  // free function.
  return airlift::ScreenPointToRay(ToRenderCamera(), PixelSize(), screen);
}

RenderCamera Camera::ToRenderCamera() const {
  // `aspect` is not set here and keeps RenderCamera's default, which CameraAspect replaces with
  // the viewport's ratio unless it is positive. The field of view stays in degrees;
  // CameraProjection converts it.
  RenderCamera camera;
  const Transform& transform = GetTransform();
  camera.position = transform.Position();
  camera.rotation = transform.Rotation();
  camera.fieldOfView = fieldOfView;
  camera.nearClip = nearClipPlane;
  camera.farClip = farClipPlane;
  camera.orthographic = orthographic;
  camera.orthographicSize = orthographicSize;
  return camera;
}

RenderBackground Camera::ToRenderBackground() const {
  RenderBackground background;
  // Alpha is fixed at 1, so the alpha of the two colour fields has no effect on the backdrop.
  background.top = {backgroundColor.r, backgroundColor.g, backgroundColor.b, 1.0f};
  background.bottom = {horizonColor.r, horizonColor.g, horizonColor.b, 1.0f};
  background.fogColour = {horizonColor.r, horizonColor.g, horizonColor.b};
  background.fogStart = fogStart;
  background.fogEnd = fogEnd;
  return background;
}

}  // namespace airlift
