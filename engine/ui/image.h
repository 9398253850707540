#pragma once

#include <utility>

#include "engine/render/render_frame.h"
#include "engine/ui/graphic.h"

namespace airlift {

// A filled rectangle drawn with a procedural sprite (plain, rounded rectangle, circle, star,
// arrow head, hand) stretched over the element's rectangle.
class Image final : public Graphic {
 public:
  static void Describe(TypeBuilder<Image>& t);

  SpriteKind sprite = SpriteKind::Plain;
  // Canvas units; RoundedRect only.
  float cornerRadius = 24.0f;

  void Emit(RenderFrame& frame, const UiPlacement& placement, float groupAlpha) const override;
};

template <class E>
struct EnumNames;
template <>
struct EnumNames<SpriteKind> {
  static constexpr std::pair<SpriteKind, const char*> names[] = {
      {SpriteKind::Plain, "Plain"}, {SpriteKind::RoundedRect, "RoundedRect"}, {SpriteKind::Circle, "Circle"},
      {SpriteKind::Star, "Star"},   {SpriteKind::ArrowHead, "ArrowHead"},     {SpriteKind::Hand, "Hand"}};
};

}  // namespace airlift
