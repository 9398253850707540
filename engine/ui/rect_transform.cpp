/*
 * Computes the rectangle of a UI element from its anchors and keeps that in step with its
 * Transform. Sizes come from the parent's frame, found either by walking up the tree or passed in
 * by a caller that already has it. ApplyLayout settles whether the fields or the Transform decide
 * the position, using the values remembered from the previous pass. The screen queries then
 * combine the rectangle with the Transform's world matrix, so they reflect the last position
 * written there.
 */
#include "engine/ui/rect_transform.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/canvas.h"

namespace airlift {
namespace {
const TypeRegistration<RectTransform> registration("RectTransform");

// A determinant below this means the element is scaled to nothing on one axis.
constexpr float kDegenerate = 1e-12f;
}  // namespace

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
  t.Base<Component>()
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
}

// A nested canvas yields null here, so its element is sized by its anchors like any other.
const Canvas* RectTransform::DrivingCanvas() const {
  const Canvas* canvas = Owner().GetComponent<Canvas>();
  return canvas && canvas->IsRoot() ? canvas : nullptr;
}

UiFrame RectTransform::FrameOf(const SceneObject& object) {
  if (const auto* rect = object.GetComponent<RectTransform>()) return rect->Frame();
  if (const auto* canvas = object.GetComponent<Canvas>()) return {canvas->CanvasSize(), glm::vec2(0.5f)};
  return {};
}

// Frame, ParentFrame and FrameOf call each other up the tree until they reach a root canvas or an
// object without a RectTransform. Without a parent the frame has size 0, which leaves sizeDelta as
// the whole size.
UiFrame RectTransform::ParentFrame() const {
  const SceneObject* parent = Owner().Parent();
  return parent ? FrameOf(*parent) : UiFrame{};
}

UiFrame RectTransform::Frame() const {
  if (const Canvas* canvas = DrivingCanvas()) return {canvas->CanvasSize(), glm::vec2(0.5f)};
  return FrameIn(ParentFrame());
}

UiFrame RectTransform::FrameIn(const UiFrame& parent) const {
  if (const Canvas* canvas = DrivingCanvas()) return {canvas->CanvasSize(), glm::vec2(0.5f)};
  return {parent.size * (anchorMax - anchorMin) + sizeDelta, pivot};
}

// For a parent 400 wide with pivot 0.5, the left edge is at -200; anchors 0 to 1 and an own pivot
// of 0.25 give -200 + 400 * 0.25 = -100.
glm::vec2 RectTransform::AnchorReference(const UiFrame& parent) const {
  const glm::vec2 parentMin = -parent.pivot * parent.size;
  return parentMin + parent.size * (anchorMin + (anchorMax - anchorMin) * pivot);
}

// A size of 200 by 100 with pivot (0.5, 0) runs from (-100, 0) to (100, 100).
UiRect RectTransform::Rect() const {
  const UiFrame frame = Frame();
  const glm::vec2 min = -frame.pivot * frame.size;
  return {min, min + frame.size};
}

void RectTransform::SetSize(glm::vec2 size) { sizeDelta = size - ParentFrame().size * (anchorMax - anchorMin); }

void RectTransform::SetWidth(float width) { SetSize({width, Size().y}); }

void RectTransform::SetHeight(float height) { SetSize({Size().x, height}); }

void RectTransform::SetLocalPosition(glm::vec2 local) {
  anchoredPosition = local - AnchorReference(ParentFrame());
  Transform& t = GetTransform();
  t.SetLocalPosition({local, t.LocalPosition().z});
  // Recorded as if a pass had placed it; otherwise the next ApplyLayout could not tell this
  // position from a later move of the Transform.
  _laidOut = true;
  _laidLocal = local;
  _laidAnchored = anchoredPosition;
}

void RectTransform::SetPosition(glm::vec2 screen) {
  Transform& t = GetTransform();
  const glm::vec3 world(screen, t.Position().z);
  const Transform* parent = t.Parent();
  SetLocalPosition(glm::vec2(parent ? parent->InverseTransformPoint(world) : world));
}

void RectTransform::ApplyLayout(const UiFrame& parent) {
  if (DrivingCanvas()) return;
  Transform& t = GetTransform();
  const glm::vec3 local = t.LocalPosition();
  const glm::vec2 reference = AnchorReference(parent);
  glm::vec2 xy(local);
  // Counts as an outside move only if anchoredPosition is unchanged; when both changed,
  // anchoredPosition wins. If the last pass left both at 10 with the reference at 0, a tween to 30
  // makes anchoredPosition 30, and a reference that later shifts to 50 puts the element at 80.
  if (_laidOut && xy != _laidLocal && anchoredPosition == _laidAnchored) {
    // Moved through its Transform since the last pass: that move is the new truth.
    anchoredPosition = xy - reference;
  } else {
    xy = reference + anchoredPosition;
    if (xy != glm::vec2(local)) t.SetLocalPosition({xy, local.z});
  }
  _laidOut = true;
  _laidLocal = xy;
  _laidAnchored = anchoredPosition;
}

std::array<glm::vec2, 4> RectTransform::ScreenCorners() const {
  const UiRect r = Rect();
  const glm::mat4 m = GetTransform().LocalToWorldMatrix();
  auto at = [&m](float x, float y) { return glm::vec2(m * glm::vec4(x, y, 0.0f, 1.0f)); };
  return {at(r.min.x, r.min.y), at(r.min.x, r.max.y), at(r.max.x, r.max.y), at(r.max.x, r.min.y)};
}

UiRect RectTransform::ScreenRect() const {
  const auto corners = ScreenCorners();
  // Starts from a real corner, since a zero rectangle would stretch the bounds to the screen
  // origin.
  UiRect bounds{corners[0], corners[0]};
  for (const glm::vec2& c : corners) {
    bounds.min = glm::min(bounds.min, c);
    bounds.max = glm::max(bounds.max, c);
  }
  return bounds;
}

bool RectTransform::ContainsScreenPoint(glm::vec2 screen) const {
  // Only the plane of the element matters: solve the 2D affine part of its world matrix.
  const glm::mat4 m = GetTransform().LocalToWorldMatrix();
  const glm::vec2 ax(m[0]), ay(m[1]), origin(m[3]);
  const float det = ax.x * ay.y - ax.y * ay.x;
  if (std::abs(det) < kDegenerate) return false;
  const glm::vec2 d = screen - origin;
  // Cramer's rule takes the point back into the element's space. At a uniform scale of 2 without a
  // turn, det is 4 and an offset of (10, 0) pixels becomes (5, 0) units.
  const glm::vec2 local((d.x * ay.y - d.y * ay.x) / det, (ax.x * d.y - ax.y * d.x) / det);
  return Rect().Contains(local);
}

UiPlacement RectTransform::Placement() const {
  const UiRect r = Rect();
  const glm::mat4 m = GetTransform().LocalToWorldMatrix();
  const glm::vec2 ax(m[0]), ay(m[1]);
  UiPlacement p;
  p.center = glm::vec2(m * glm::vec4(r.Center(), 0.0f, 1.0f));
  // The axis lengths carry every scale above the element, including the root canvas's, so the size
  // comes out in pixels. An x axis of (0, 2) doubles the width and gives a rotation of 90 degrees.
  p.size = r.Size() * glm::vec2(glm::length(ax), glm::length(ay));
  p.rotation = glm::degrees(std::atan2(ax.y, ax.x));
  p.scale = glm::length(ay);
  return p;
}

Canvas* RectTransform::GetCanvas() const { return Owner().GetComponentInParent<Canvas>(); }

}  // namespace airlift
