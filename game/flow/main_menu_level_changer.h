#pragma once

#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/color.h"
#include "engine/core/ref.h"
#include "engine/render/render_frame.h"

namespace airlift {
class Image;
class SceneObject;
class TextLabel;
template <class C>
class TypeBuilder;
}  // namespace airlift

// One button of the start panel's level strip: shows its level's number and best stars, loads
// that level when pressed, and every physics step scales and fades itself by its distance from
// the screen's horizontal centre, so that the strip reads as a carousel.
//
// The sprites are procedural and carry no colours of their own, so an image's editor colour
// stands for its picture: the carousel's white tint multiplies it (the background keeps its
// hue and fades), and a filled star is `filledStar` drawn in `filledStarColor`.
class MainMenuLevelChanger final : public airlift::Behaviour {
 public:
  // The smallest scale and opacity, at the screen's edges and beyond.
  static constexpr float MinimumFactor = 0.7f;

  int32_t numberOfStars = 0;
  airlift::Ref<airlift::SceneObject> starsParent;
  airlift::Ref<airlift::Image> background;
  airlift::SpriteKind filledStar = airlift::SpriteKind::Star;
  airlift::Color filledStarColor{1.0f, 0.79f, 0.24f, 1.0f};
  airlift::Ref<airlift::TextLabel> levelIndex;
  bool showLogs = false;

  // Called by the controller right after the button is made: pressing it loads scene
  // `levelID`; it shows `levelID` and, from its first frame on, `starsNumber` filled stars.
  void ObtainLevelData(int32_t levelID, int32_t starsNumber);
  // The carousel's scale and opacity for a button at world x `x` (pixels) on a screen
  // `screenWidth` pixels wide: 1 at the centre, falling towards both edges, never below 0.7.
  static float CarouselFactor(float x, float screenWidth);

  void Start() override;
  void FixedUpdate() override;

  static void Describe(airlift::TypeBuilder<MainMenuLevelChanger>& t);

 private:
  // The first `amount` star images (more than there are fills them all) become filled stars
  // of colour filledStarColor * `color`; the others keep their own look.
  void FillStars(int32_t amount, const airlift::Color& color);
  void ReadScreenWidth();

  float _screenWidth = 0.0f;  // px
  airlift::Color _backgroundColor;  // the editor colour, before any tint
};
