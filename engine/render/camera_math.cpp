/*
 * Turns a camera pose and lens into view and projection matrices, and maps points between world
 * and screen. WorldToScreen runs the whole chain forwards; ScreenToWorld undoes it by dividing by
 * the projection's scale terms instead of inverting a matrix, and ScreenPointToRay builds on that.
 */
#include "engine/render/camera_math.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace airlift {

float CameraAspect(const RenderCamera& camera, glm::vec2 viewport) {
  // A positive aspect on the camera overrides the viewport; an empty viewport gives 1 rather than
  // a division by zero. A 1080 by 1920 viewport gives 0.5625.
  if (camera.aspect > 0.0f) return camera.aspect;
  if (viewport.x <= 0.0f || viewport.y <= 0.0f) return 1.0f;
  return viewport.x / viewport.y;
}

glm::mat4 CameraView(const RenderCamera& camera) {
  const glm::mat3 axes = glm::mat3_cast(glm::normalize(camera.rotation));
  // The inverse of a rigid pose: transposed rotation, rotated negated translation.
  const glm::mat3 inverseAxes = glm::transpose(axes);
  glm::mat4 view(inverseAxes);
  view[3] = glm::vec4(-(inverseAxes * camera.position), 1.0f);
  return view;
}

glm::mat4 CameraProjection(const RenderCamera& camera, float aspect) {
  if (camera.orthographic) {
    const float h = camera.orthographicSize;
    // orthographicSize is half the height: 5 with an aspect of 0.5625 shows 10 metres by 5.625.
    const float w = h * aspect;
    return glm::orthoRH_NO(-w, w, -h, h, camera.nearClip, camera.farClip);
  }
  return glm::perspectiveRH_NO(glm::radians(camera.fieldOfView), aspect, camera.nearClip,
                               camera.farClip);
}

namespace {

// Normalised device x, y of a screen point, and back.
glm::vec2 ScreenToNdc(glm::vec2 viewport, glm::vec2 screen) {
  // Maps 0 to -1, the middle to 0 and the full size to 1. It divides by the viewport, so both
  // sides must be non-zero.
  return screen / viewport * 2.0f - 1.0f;
}

}  // namespace

glm::vec3 WorldToScreen(const RenderCamera& camera, glm::vec2 viewport, const glm::vec3& world) {
  const float aspect = CameraAspect(camera, viewport);
  const glm::vec4 eye = CameraView(camera) * glm::vec4(world, 1.0f);
  const glm::vec4 clip = CameraProjection(camera, aspect) * eye;
  // A point on the camera plane has no perspective image; keep it finite.
  const float w = std::abs(clip.w) < 1e-7f ? 1e-7f : clip.w;
  const glm::vec2 ndc = glm::vec2(clip) / w;
  // The eye looks along -z, so a point at eye z -10 returns depth 10. With a perspective camera,
  // points behind it have a negative w and come out mirrored in x and y, so check the sign of z
  // first.
  return glm::vec3((ndc + 1.0f) * 0.5f * viewport, -eye.z);
}

glm::vec3 ScreenToWorld(const RenderCamera& camera, glm::vec2 viewport, const glm::vec3& screen) {
  const float aspect = CameraAspect(camera, viewport);
  const glm::vec2 ndc = ScreenToNdc(viewport, glm::vec2(screen));
  const glm::mat4 projection = CameraProjection(camera, aspect);
  glm::vec3 eye;
  if (camera.orthographic) {
    // Depth plays no part in x and y here: at the top edge, with a half height of 5, ndc.y 1 over
    // p11 0.2 gives 5 at any distance.
    eye = glm::vec3(ndc.x / projection[0][0], ndc.y / projection[1][1], -screen.z);
  } else {
    // For a symmetric perspective, x_ndc = p00 * x / -z and y_ndc = p11 * y / -z.
    eye = glm::vec3(ndc.x * screen.z / projection[0][0], ndc.y * screen.z / projection[1][1],
                    -screen.z);
  }
  // Undoes CameraView: rotate the eye-space point into world axes, then add the position.
  return camera.position + glm::mat3_cast(glm::normalize(camera.rotation)) * eye;
}

Ray ScreenPointToRay(const RenderCamera& camera, glm::vec2 viewport, glm::vec2 screen) {
  const glm::vec3 nearPoint = ScreenToWorld(camera, viewport, glm::vec3(screen, camera.nearClip));
  Ray ray;
  if (camera.orthographic) {
    ray.origin = nearPoint;
    ray.direction = glm::normalize(glm::mat3_cast(glm::normalize(camera.rotation)) *
                                   glm::vec3(0.0f, 0.0f, -1.0f));
  } else {
    ray.origin = camera.position;
    // Needs a non-zero near clip; at zero the near point falls on the camera and there is no
    // direction to normalise.
    ray.direction = glm::normalize(nearPoint - camera.position);
  }
  return ray;
}

}  // namespace airlift
