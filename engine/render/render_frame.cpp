/*
 * Appends draw records to the frame's flat arrays for the renderer to read later. Ropes and text
 * keep their variable-length data in the shared ropePoints and text buffers, and each record holds
 * only an offset and a length into them. Records therefore stay valid while those buffers grow,
 * but only until Clear empties them.
 */
#include "engine/render/render_frame.h"

namespace airlift {

void RenderFrame::Clear() {
  meshes.clear();
  ropePoints.clear();
  ropes.clear();
  particles.clear();
  ui.clear();
  labels.clear();
  text.clear();
}

void RenderFrame::AddMesh(MeshKind mesh, const glm::mat4& model, const glm::vec4& colour,
                          bool castShadows) {
  meshes.push_back(MeshDraw{mesh, model, colour, castShadows});
}

void RenderFrame::AddRope(std::span<const glm::vec3> points, float radius, const glm::vec4& colour,
                          bool castShadows) {
  if (points.size() < 2) return;
  RopeTube tube;
  // Taken before the insert: with 10 points stored, a rope of 4 gets the range [10, 14).
  tube.firstPoint = static_cast<uint32_t>(ropePoints.size());
  tube.pointCount = static_cast<uint32_t>(points.size());
  tube.radius = radius;
  tube.colour = colour;
  tube.castShadows = castShadows;
  ropePoints.insert(ropePoints.end(), points.begin(), points.end());
  ropes.push_back(tube);
}

void RenderFrame::AddParticle(const glm::vec3& position, float size, const glm::vec4& colour) {
  particles.push_back(ParticleDraw{position, size, colour});
}

UiDraw& RenderFrame::AddQuad(glm::vec2 position, glm::vec2 size, const glm::vec4& colour,
                             SpriteKind sprite) {
  // The returned reference lets the caller set extras such as cornerRadius or rotation; the next
  // element added to `ui` may move it.
  UiDraw& draw = ui.emplace_back();
  draw.kind = UiDrawKind::Quad;
  draw.sprite = sprite;
  draw.position = position;
  draw.size = size;
  draw.colour = colour;
  return draw;
}

UiDraw& RenderFrame::AddText(std::string_view chars, glm::vec2 position, glm::vec2 size,
                             float fontSize, const glm::vec4& colour, TextAlign alignX,
                             TextAlign alignY) {
  UiDraw& draw = ui.emplace_back();
  draw.kind = UiDrawKind::Text;
  draw.alignX = alignX;
  draw.alignY = alignY;
  draw.position = position;
  draw.size = size;
  draw.colour = colour;
  draw.fontSize = fontSize;
  // The offset must be read before the append: after "Score", the text "Go" gets offset 5 and
  // length 2.
  draw.textOffset = static_cast<uint32_t>(text.size());
  draw.textLength = static_cast<uint32_t>(chars.size());
  text.append(chars);
  return draw;
}

UiDraw& RenderFrame::AddLabel(std::string_view chars, glm::vec2 position, float fontSize,
                              const glm::vec4& colour) {
  // Size stays zero because the renderer measures the box of a label itself.
  UiDraw& draw = labels.emplace_back();
  draw.kind = UiDrawKind::Text;
  draw.position = position;
  draw.colour = colour;
  draw.fontSize = fontSize;
  draw.textOffset = static_cast<uint32_t>(text.size());
  draw.textLength = static_cast<uint32_t>(chars.size());
  text.append(chars);
  return draw;
}

}  // namespace airlift
