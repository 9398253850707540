#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace airlift {

// Unit primitives, sized as level data expects them: box 1x1x1, sphere of diameter 1,
// capsule and cylinder 2 tall and 1 wide along y, plane 10x10 in xz facing +y.
enum class MeshKind : uint8_t { Box, Sphere, Capsule, Cylinder, Plane };
inline constexpr int kMeshKindCount = 5;

// Sprites are drawn procedurally in the fragment shader, so edges stay crisp at any size.
enum class SpriteKind : uint8_t { Plain, RoundedRect, Circle, Star, ArrowHead, Hand };

enum class TextAlign : uint8_t { Start, Centre, End };

struct RenderCamera {
  glm::vec3 position{0.0f, 1.0f, 10.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;      // metres
  float farClip = 1000.0f;    // metres
  float aspect = 0.0f;        // width / height; 0 takes the viewport's
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height, metres
};

struct RenderLight {
  glm::vec3 direction{0.45f, -0.8f, -0.4f};  // the way the light travels, world space
  glm::vec3 colour{1.0f, 0.96f, 0.9f};
  float intensity = 1.0f;
  glm::vec3 skyAmbient{0.62f, 0.72f, 0.86f};     // ambient from above
  glm::vec3 groundAmbient{0.42f, 0.38f, 0.34f};  // ambient from below
  bool shadows = true;
  float shadowStrength = 0.7f;   // 0: no darkening, 1: direct light fully blocked
  float shadowDistance = 40.0f;  // metres of view covered by the shadow map
};

// The backdrop: a vertical gradient from bottom to top; fog fades distant surfaces into
// `fogColour` between fogStart and fogEnd (metres from the camera; fogEnd 0 turns it off).
struct RenderBackground {
  glm::vec4 top{0.49f, 0.74f, 0.96f, 1.0f};
  glm::vec4 bottom{0.85f, 0.93f, 0.98f, 1.0f};
  glm::vec3 fogColour{0.82f, 0.9f, 0.97f};
  float fogStart = 35.0f;
  float fogEnd = 160.0f;
};

struct MeshDraw {
  MeshKind mesh = MeshKind::Box;
  glm::mat4 model{1.0f};
  glm::vec4 colour{1.0f};  // sRGB, as data files write it; alpha is ignored (opaque)
  bool castShadows = true;
};

// A tube through points [firstPoint, firstPoint + pointCount) of RenderFrame::ropePoints.
struct RopeTube {
  uint32_t firstPoint = 0;
  uint32_t pointCount = 0;
  float radius = 0.05f;  // metres
  glm::vec4 colour{1.0f};
  bool castShadows = true;
};

struct ParticleDraw {
  glm::vec3 position{0.0f};
  float size = 0.1f;  // diameter, metres
  glm::vec4 colour{1.0f};
};

enum class UiDrawKind : uint8_t { Quad, Text };

// One UI element in screen pixels, origin bottom-left. Text lives in
// RenderFrame::text at [textOffset, textOffset + textLength).
struct UiDraw {
  UiDrawKind kind = UiDrawKind::Quad;
  SpriteKind sprite = SpriteKind::Plain;
  TextAlign alignX = TextAlign::Start;
  TextAlign alignY = TextAlign::Start;  // Start is the bottom
  glm::vec2 position{0.0f};             // bottom-left corner of the rectangle
  glm::vec2 size{0.0f};
  glm::vec4 colour{1.0f};     // alpha blends
  float cornerRadius = 0.0f;  // pixels, RoundedRect
  float rotation = 0.0f;      // degrees, counter-clockwise about the centre (quads)
  float fontSize = 0.0f;      // pixels, the line height of text
  uint32_t textOffset = 0;
  uint32_t textLength = 0;
};

// Everything one frame draws, as plain data. Fill it fresh each frame: Clear() keeps
// the vectors' capacity, so a warm frame allocates nothing.
struct RenderFrame {
  RenderCamera camera;
  RenderLight light;
  RenderBackground background;
  std::vector<MeshDraw> meshes;
  std::vector<glm::vec3> ropePoints;
  std::vector<RopeTube> ropes;
  std::vector<ParticleDraw> particles;
  std::vector<UiDraw> ui;      // canvases, in draw order (later on top)
  std::vector<UiDraw> labels;  // immediate labels, drawn over the canvases
  std::string text;            // characters of every UI text and label

  void Clear();

  void AddMesh(MeshKind mesh, const glm::mat4& model, const glm::vec4& colour,
               bool castShadows = true);
  // Copies the points; fewer than two draw nothing.
  void AddRope(std::span<const glm::vec3> points, float radius, const glm::vec4& colour,
               bool castShadows = true);
  void AddParticle(const glm::vec3& position, float size, const glm::vec4& colour);
  UiDraw& AddQuad(glm::vec2 position, glm::vec2 size, const glm::vec4& colour,
                  SpriteKind sprite = SpriteKind::Plain);
  // Text laid out inside the rectangle by the alignments.
  UiDraw& AddText(std::string_view text, glm::vec2 position, glm::vec2 size, float fontSize,
                  const glm::vec4& colour, TextAlign alignX = TextAlign::Start,
                  TextAlign alignY = TextAlign::Start);
  // An immediate label; `position` is the bottom-left of its measured box.
  UiDraw& AddLabel(std::string_view text, glm::vec2 position, float fontSize,
                   const glm::vec4& colour);

  std::string_view TextOf(const UiDraw& draw) const {
    return std::string_view(text).substr(draw.textOffset, draw.textLength);
  }
};

}  // namespace airlift
