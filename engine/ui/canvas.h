#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
// drawable.h uses EngineService without including its header.
#include "engine/core/engine.h"
#include "engine/render/drawable.h"

namespace airlift {

class Graphic;
struct UiHit;
template <class C>
class TypeBuilder;

// The root of a UI tree: maps canvas units to screen pixels and draws its elements.
//
// The scale follows a screen-size scaler: with w = screen / referenceResolution per axis,
// scale = 2^lerp(log2(w.x), log2(w.y), matchWidthOrHeight), so 0 matches the width, 1 the
// height, and 0.5 splits the difference evenly on a log scale. A root canvas (no canvas above
// it) drives its own Transform: its centre at the middle of the screen, uniform scale, no
// turn, so world positions below it are screen pixels. Its rectangle is the whole screen,
// screen / scale canvas units.
//
// Drawing walks the tree in hierarchy order (an object's graphics, then its children; later
// siblings on top), skipping inactive objects and multiplying colours by the alpha of the
// canvas groups above. A canvas below another one draws its own subtree, at its own sorting
// order, and is laid out as an ordinary element of the outer one.
class Canvas final : public Component, public Drawable {
 public:
  static void Describe(TypeBuilder<Canvas>& t);

  glm::vec2 referenceResolution{1080.0f, 1920.0f};
  float matchWidthOrHeight = 0.0f;
  // Higher draws later (on top) and is hit first.
  int sortingOrder = 0;

  static float ScaleFactorFor(glm::vec2 screen, glm::vec2 reference, float match);
  // Pixels per canvas unit at the current screen size (the root canvas's for nested ones).
  float ScaleFactor() const;
  // Pixels: the size of the last layout pass, else the Screen service's, else the reference.
  glm::vec2 ScreenSize() const;
  // The canvas rectangle in canvas units.
  glm::vec2 CanvasSize() const { return ScreenSize() / ScaleFactor(); }

  bool IsRoot() const;
  Canvas* RootCanvas();

  // Lays out the whole tree for a screen size (root canvases; nested ones defer to theirs).
  void Layout(glm::vec2 screenSize);

  void Draw(RenderFrame& frame, const DrawContext& context) override;
  int DrawLayer() const override { return sortingOrder + 1; }

  // Appends this canvas's raycast targets under a screen point, topmost first.
  void Raycast(glm::vec2 screen, std::vector<UiHit>& hits);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  glm::vec2 _screenSize{0.0f};
};

}  // namespace airlift
