#pragma once

#include <array>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace airlift {

class Canvas;
template <class C>
class TypeBuilder;

// An axis-aligned rectangle. Contains() is half-open (min inclusive, max exclusive), so two
// elements that share an edge never both contain a point on it.
struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  glm::vec2 Size() const { return max - min; }
  float Width() const { return max.x - min.x; }
  float Height() const { return max.y - min.y; }
  glm::vec2 Center() const { return (min + max) * 0.5f; }
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
};

// Where a UI element sits on screen, for drawing: its centre and size in pixels and its turn.
struct UiPlacement {
  glm::vec2 center{0.0f};
  glm::vec2 size{0.0f};
  float rotation = 0.0f;  // degrees, counter-clockwise
  float scale = 1.0f;     // pixels per canvas unit along the element's y axis
};

// The size and pivot of the rectangle that children anchor to.
struct UiFrame {
  glm::vec2 size{0.0f};
  glm::vec2 pivot{0.0f};
};

// The rectangle of a UI element, beside its Transform. Units are canvas units (reference
// pixels of the canvas's 1080x1920 design); the root canvas maps them to screen pixels through
// its Transform, so a UI object's world position is in screen pixels (origin bottom-left).
//
// The anchors are fractions of the parent rectangle; the pivot is a fraction of this one.
// Size = parent size * (anchorMax - anchorMin) + sizeDelta. The pivot sits at
// anchoredPosition from the anchor point lerp(anchorMin, anchorMax, pivot) of the parent.
//
// The layout pass (each frame before UI events and again before drawing) writes the x and y
// of the Transform's local position from these fields, so that anchors follow a resized
// screen. Once an element has been laid out, code that moves its Transform directly (tweens,
// clips) is honoured: the pass takes the new local position into anchoredPosition. Before
// the first pass anchoredPosition decides; move fresh elements with SetLocalPosition or
// SetPosition here. Rotation and scale stay the Transform's and turn and scale the element
// about its pivot.
class RectTransform final : public Component {
 public:
  static void Describe(TypeBuilder<RectTransform>& t);

  glm::vec2 anchorMin{0.5f};
  glm::vec2 anchorMax{0.5f};
  glm::vec2 pivot{0.5f};
  glm::vec2 anchoredPosition{0.0f};
  glm::vec2 sizeDelta{100.0f};

  glm::vec2 Size() const { return Frame().size; }
  // The rectangle in this element's own space: the pivot is the origin.
  UiRect Rect() const;
  // Sets the size the anchors leave it, keeping the anchors.
  void SetSize(glm::vec2 size);
  void SetWidth(float width);
  void SetHeight(float height);

  // Places the pivot at `local` in the parent's space (parent pivot at the origin).
  void SetLocalPosition(glm::vec2 local);
  // Places the pivot at a screen point (pixels, origin bottom-left).
  void SetPosition(glm::vec2 screen);
  // The pivot's local position the layout gives the Transform.
  glm::vec2 LayoutLocalPosition() const { return AnchorReference(ParentFrame()) + anchoredPosition; }

  // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  std::array<glm::vec2, 4> ScreenCorners() const;
  // The axis-aligned bounds of ScreenCorners().
  UiRect ScreenRect() const;
  // Whether a screen point lies inside the rectangle, turned and scaled as drawn. False when
  // the element is scaled to nothing.
  bool ContainsScreenPoint(glm::vec2 screen) const;
  UiPlacement Placement() const;

  // The nearest canvas on this object or above it; null outside any canvas.
  Canvas* GetCanvas() const;

  // The frame that children anchor to, and the one this element anchors to.
  UiFrame Frame() const;
  UiFrame ParentFrame() const;
  // Frame of an object as a parent: its RectTransform, else its canvas, else nothing (size 0).
  static UiFrame FrameOf(const SceneObject& object);

  // Used by the layout pass with the parent's frame already known (no walk up).
  UiFrame FrameIn(const UiFrame& parent) const;
  glm::vec2 AnchorReference(const UiFrame& parent) const;
  void ApplyLayout(const UiFrame& parent);

 private:
  // Drives the fields when this object carries a root canvas: the whole canvas.
  const Canvas* DrivingCanvas() const;

  bool _laidOut = false;
  glm::vec2 _laidLocal{0.0f};
  glm::vec2 _laidAnchored{0.0f};
};

}  // namespace airlift
