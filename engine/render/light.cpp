/*
 * Picks the light a scene is lit by and copies its settings, with the direction taken from its
 * object's transform, into the plain struct used for rendering. It also registers the component
 * type and its fields by name.
 */
#include "engine/render/light.h"

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

const TypeRegistration<Light> registration("Light");

// Searches depth first, a parent before its children. An inactive object ends the search of its
// whole subtree, while a disabled light only rules out itself, so a child's light can still be
// found.
Light* FindLive(const SceneObject& object) {
  if (!object.ActiveInHierarchy()) return nullptr;
  if (Light* light = object.GetComponent<Light>(); light && light->Enabled()) return light;
  for (const auto& child : object.Children()) {
    if (Light* found = FindLive(*child)) return found;
  }
  return nullptr;
}

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

void Light::Describe(TypeBuilder<Light>& t) {
  t.Base<Component>();
  t.Field("color", &Light::color);
  t.Field("intensity", &Light::intensity);
  t.Field("shadows", &Light::shadows);
  t.Field("shadowStrength", &Light::shadowStrength);
  t.Field("shadowDistance", &Light::shadowDistance);
  t.Field("skyColor", &Light::skyColor);
  t.Field("groundColor", &Light::groundColor);
}

Light* Light::Find(const Scene& scene) {
  for (const auto& root : scene.Roots()) {
    if (Light* found = FindLive(*root)) return found;
  }
  return nullptr;
}

RenderLight Light::ToRenderLight() const {
  RenderLight light;
  light.direction = GetTransform().Forward();
  light.colour = Rgb(color);
  light.intensity = intensity;
  light.shadows = shadows;
  light.shadowStrength = shadowStrength;
  light.shadowDistance = shadowDistance;
  light.skyAmbient = Rgb(skyColor);
  light.groundAmbient = Rgb(groundColor);
  return light;
}

}  // namespace airlift
