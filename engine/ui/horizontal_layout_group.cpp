/*
 * Lines up child rectangles in a row and reads and writes the padding around that row as JSON.
 * Arrange first adds up the children's widths, then derives the spare space and the start of the
 * row, and finally walks the children again to place them. It writes just the children's
 * RectTransform fields; their Transforms follow when RectTransform::ApplyLayout runs, so Arrange
 * has to come before that.
 */
#include "engine/ui/horizontal_layout_group.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"

namespace airlift {

template <>
struct FieldCodec<UiPadding> {
  static bool Read(const nlohmann::json& v, UiPadding& out, FieldReader& r) {
    if (!v.is_object()) {
      r.Error("expected { \"left\", \"right\", \"top\", \"bottom\" }, found " + JsonTypeName(v));
      return false;
    }
    // Works on a copy of the current values: sides that the data leaves out keep theirs, and a
    // failure halfway leaves `out` untouched.
    UiPadding read = out;
    for (const auto& item : v.items()) {
      float* side = item.key() == "left"     ? &read.left
                    : item.key() == "right"  ? &read.right
                    : item.key() == "top"    ? &read.top
                    : item.key() == "bottom" ? &read.bottom
                                             : nullptr;
      if (!side) {
        r.Error("unknown side '" + item.key() + "' (expected left, right, top, bottom)");
        return false;
      }
      FieldPath at(r, item.key());
      if (!FieldCodec<float>::Read(item.value(), *side, r)) return false;
    }
    out = read;
    return true;
  }
  static bool Write(const UiPadding& value, nlohmann::json& out, FieldWriter& w) {
    return WriteMembers(value, w.ReadsOverDefaults(), out, w, Member{"left", &UiPadding::left},
                        Member{"right", &UiPadding::right}, Member{"top", &UiPadding::top},
                        Member{"bottom", &UiPadding::bottom});
  }
  static void Copy(UiPadding& dst, const UiPadding& src, const RefRemap&) { dst = src; }
};

namespace {
const TypeRegistration<HorizontalLayoutGroup> registration("HorizontalLayoutGroup");
}  // namespace

void HorizontalLayoutGroup::Describe(TypeBuilder<HorizontalLayoutGroup>& t) {
  t.Base<Component>()
      .Field("spacing", &HorizontalLayoutGroup::spacing)
      .Field("padding", &HorizontalLayoutGroup::padding)
      .Field("childAlignment", &HorizontalLayoutGroup::childAlignment)
      .Field("childControlWidth", &HorizontalLayoutGroup::childControlWidth)
      .Field("childControlHeight", &HorizontalLayoutGroup::childControlHeight)
      .Field("childForceExpandWidth", &HorizontalLayoutGroup::childForceExpandWidth)
      .Field("childForceExpandHeight", &HorizontalLayoutGroup::childForceExpandHeight);
}

void HorizontalLayoutGroup::Arrange(const UiFrame& frame) {
  // Two passes over the children instead of a list, so a warm layout allocates nothing.
  auto eachChild = [this](auto&& f) {
    for (const auto& child : Owner().Children()) {
      if (!child->ActiveSelf() || child->IsDestroying()) continue;
      if (RectTransform* rect = child->GetComponent<RectTransform>()) f(*child, *rect);
    }
  };
  // A label's measured text, else the child's current size.
  auto preferred = [&](const SceneObject& child, const RectTransform& rect) {
    if (const auto* label = child.GetComponent<TextLabel>(); label && label->Enabled()) return label->PreferredSize();
    return rect.FrameIn(frame).size;
  };
  // Both passes use this, and the second asks before it changes that child's sizeDelta, so the
  // widths placed match the widths summed.
  auto widthOf = [&](const SceneObject& child, const RectTransform& rect) {
    return childControlWidth ? preferred(child, rect).x : rect.FrameIn(frame).size.x;
  };

  int count = 0;
  float widths = 0.0f;
  eachChild([&](const SceneObject& child, const RectTransform& rect) {
    ++count;
    widths += widthOf(child, rect);
  });
  // Guards the division by count below.
  if (count == 0) return;

  const glm::vec2 inner(frame.size.x - padding.left - padding.right, frame.size.y - padding.top - padding.bottom);
  const float used = widths + spacing * static_cast<float>(count - 1);
  // Never negative, so children that do not fit overflow rather than shrink. With an inner width
  // of 300, spacing 10 and children of 50 and 100, used is 160, spare 140 and share 70; the slots
  // of 120 and 170 plus the spacing fill the 300.
  const float spare = std::max(0.0f, inner.x - used);
  const float share = childForceExpandWidth ? spare / static_cast<float>(count) : 0.0f;
  const float alignX = HorizontalFactor(childAlignment);
  const float alignY = VerticalFactor(childAlignment);
  const float rowWidth = childForceExpandWidth ? std::max(used, inner.x) : used;
  const glm::vec2 rectMin = -frame.pivot * frame.size;

  // An overflowing row makes the bracket negative: inner 100, used 140 and alignX 0.5 start the
  // row 20 left of the padding edge, so it sticks out equally on both sides.
  float x = padding.left + (inner.x - rowWidth) * alignX;
  eachChild([&](const SceneObject& child, RectTransform& rect) {
    float width = widthOf(child, rect);
    const float slot = width + share;
    if (childControlWidth) width = slot;
    float height = rect.FrameIn(frame).size.y;
    if (childControlHeight) height = childForceExpandHeight ? inner.y : preferred(child, rect).y;
    // Inverts the size formula of FrameIn, so the child ends up this size whatever its anchors. In
    // a frame 400 wide, anchors from 0 to 0.5 span 200, and a width of 150 needs a sizeDelta of
    // -50.
    rect.sizeDelta = glm::vec2(width, height) - frame.size * (rect.anchorMax - rect.anchorMin);

    const float left = x + (slot - width) * alignX;
    const float bottom = padding.bottom + (inner.y - height) * alignY;
    // Measured from the frame's pivot, the origin of the children's space. With a frame 400 wide
    // and both pivots at 0.5, a child 100 wide at left 20 gets -200 + 20 + 50 = -130.
    const glm::vec2 pivotAt = rectMin + glm::vec2(left, bottom) + rect.pivot * glm::vec2(width, height);
    rect.anchoredPosition = pivotAt - rect.AnchorReference(frame);
    x += slot + spacing;
  });
}

}  // namespace airlift
