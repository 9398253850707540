#pragma once

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/render/camera_math.h"
#include "engine/render/render_frame.h"

namespace airlift {

template <class C>
class TypeBuilder;

// Which extra buffer a camera renders for the scene's materials. The renderer keeps its depth
// in its own target; the switch records what the scene asked for.
enum class DepthTextureMode : uint8_t { None, Depth, DepthNormals };

// A view of the scene. The scene's main camera is the first active object tagged
// "MainCamera" that carries an enabled Camera; the render system draws through it.
// Screen points are pixels from the bottom-left of the drawing area (the Screen service's
// size; the default portrait size when there is none).
class Camera final : public Component {
 public:
  float fieldOfView = 60.0f;     // vertical, degrees
  float nearClipPlane = 0.3f;    // metres
  float farClipPlane = 1000.0f;  // metres
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height, metres
  // The backdrop: a gradient from `horizonColor` at the bottom to `backgroundColor` at the
  // top; distant surfaces fade into the horizon colour between fogStart and fogEnd (metres;
  // fogEnd 0 turns fog off).
  Color backgroundColor{0.49f, 0.74f, 0.96f, 1.0f};
  Color horizonColor{0.85f, 0.93f, 0.98f, 1.0f};
  float fogStart = 35.0f;
  float fogEnd = 160.0f;
  DepthTextureMode depthTextureMode = DepthTextureMode::None;

  // The main camera of `scene`, or null.
  static Camera* Main(const Scene& scene);

  // Pixels of the drawing area this camera maps to.
  glm::vec2 PixelSize() const;
  float Aspect() const;

  // x, y: pixels from the bottom-left; z: metres in front of the camera.
  glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
  // The world point at screen (x, y), `screen.z` metres in front of the camera.
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  Ray ScreenPointToRay(const glm::vec2& screen) const;

  // The camera as the renderer sees it: this object's world pose and the fields above.
  RenderCamera ToRenderCamera() const;
  RenderBackground ToRenderBackground() const;

  static void Describe(TypeBuilder<Camera>& t);
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<DepthTextureMode> {
  static constexpr std::pair<DepthTextureMode, const char*> names[] = {
      {DepthTextureMode::None, "None"},
      {DepthTextureMode::Depth, "Depth"},
      {DepthTextureMode::DepthNormals, "DepthNormals"}};
};

}  // namespace airlift
