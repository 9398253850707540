#pragma once

#include "engine/core/component.h"
#include "engine/ui/ui_alignment.h"

namespace airlift {

struct UiFrame;
template <class C>
class TypeBuilder;

// Canvas units inside the edges of a layout group. In data: { "left": 20, "top": 10 }.
struct UiPadding {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

// Places the active children that have a RectTransform in a row, left to right in hierarchy
// order, `spacing` apart, inside the padding; the row as a whole sits by childAlignment.
//
// Sizes: a child keeps its own size unless childControlWidth / childControlHeight is set;
// then it gets its preferred size (a TextLabel's measured text, else its current size).
// childForceExpandWidth shares the spare width evenly among the children: it widens
// controlled children and spreads uncontrolled ones (each then sits in its share by
// childAlignment). childForceExpandHeight gives controlled children the inner height.
// Children are placed inside the row vertically by childAlignment. Their anchors and pivots
// stay; the group sets their anchoredPosition and, when controlling, their sizeDelta.
class HorizontalLayoutGroup final : public Component {
 public:
  static void Describe(TypeBuilder<HorizontalLayoutGroup>& t);

  float spacing = 0.0f;
  UiPadding padding;
  UiAlignment childAlignment = UiAlignment::UpperLeft;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;

  // Places the children now; `frame` is this object's own frame. The canvas layout pass
  // calls it before laying out the children.
  void Arrange(const UiFrame& frame);
};

}  // namespace airlift
