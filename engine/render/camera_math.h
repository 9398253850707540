#pragma once

#include <glm/glm.hpp>

#include "engine/render/render_frame.h"

namespace airlift {

// Camera conventions: y up, right-handed; an unrotated camera looks along -z with +x to
// its right. Screen points are pixels with the origin at the bottom-left of the viewport.
// Clip space is OpenGL's (depth -1..1), the same on desktop GL and GLES.

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};  // unit length
};

float CameraAspect(const RenderCamera& camera, glm::vec2 viewport);
glm::mat4 CameraView(const RenderCamera& camera);
glm::mat4 CameraProjection(const RenderCamera& camera, float aspect);

// x, y: pixels from the bottom-left; z: distance in front of the camera along its
// forward axis, metres (negative behind it).
glm::vec3 WorldToScreen(const RenderCamera& camera, glm::vec2 viewport, const glm::vec3& world);
// The inverse of WorldToScreen: the world point at screen (x, y) lying `screen.z` metres
// in front of the camera.
glm::vec3 ScreenToWorld(const RenderCamera& camera, glm::vec2 viewport, const glm::vec3& screen);
// The ray from the camera through a screen point; for an orthographic camera it starts
// on the near plane.
Ray ScreenPointToRay(const RenderCamera& camera, glm::vec2 viewport, glm::vec2 screen);

}  // namespace airlift
