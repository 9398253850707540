/*
 * Combines a UI element's own colour with its tint and the fade of its canvas groups, and looks up
 * its rectangle.
 */
#include "engine/ui/graphic.h"

#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/rect_transform.h"

namespace airlift {
namespace {
const TypeRegistration<Graphic> registration("Graphic");
}  // namespace

void Graphic::Describe(TypeBuilder<Graphic>& t) {
  t.Base<Component>().Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
}

// The alphas multiply: 0.8 with a tint of 0.5 under a group alpha of 0.5 gives 0.2.
glm::vec4 Graphic::DrawnColor(float groupAlpha) const {
  return {color.r * _tint.r, color.g * _tint.g, color.b * _tint.b, color.a * _tint.a * groupAlpha};
}

RectTransform* Graphic::GetRectTransform() const { return Owner().GetComponent<RectTransform>(); }

}  // namespace airlift
