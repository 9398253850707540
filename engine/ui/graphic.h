#pragma once

#include <glm/vec4.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/tintable.h"

namespace airlift {

class RectTransform;
struct RenderFrame;
struct UiPlacement;
template <class C>
class TypeBuilder;

// A drawn UI element (image or text label). It needs a RectTransform on its object; without
// one it is neither drawn nor hit.
class Graphic : public Component, public Tintable {
 public:
  static void Describe(TypeBuilder<Graphic>& t);

  Color color{1.0f, 1.0f, 1.0f, 1.0f};
  // Whether UI ray casts (and so buttons and "pointer over UI") see this element.
  bool raycastTarget = true;

  Color GetColor() const override { return color; }
  void SetColor(const Color& c) override { color = c; }

  // Multiplies the drawn colour; set by the button that targets this graphic (pressed and
  // disabled tints). White leaves the colour as it is.
  void SetTint(const Color& tint) { _tint = tint; }
  const Color& Tint() const { return _tint; }
  // color * tint, with the alpha also multiplied by the canvas groups' alpha.
  glm::vec4 DrawnColor(float groupAlpha) const;

  RectTransform* GetRectTransform() const;

  // Appends this element's draws.
  virtual void Emit(RenderFrame& frame, const UiPlacement& placement, float groupAlpha) const = 0;

 protected:
  Graphic() = default;

 private:
  Color _tint{1.0f, 1.0f, 1.0f, 1.0f};
};

}  // namespace airlift
