#pragma once

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/color.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

namespace Template::Scripts::Utils {

// A frame-time readout in the top-left corner of the screen, "16.7 ms (60 fps)", drawn as an
// immediate label (so only in rendered runs). The time is an exponential average of the
// unscaled frame step, so a paused or slowed game still shows the real frame rate.
class FPSDisplay final : public airlift::Behaviour {
 public:
  // Weight of each new frame in the average.
  static constexpr float Smoothing = 0.1f;
  // Dark blue, opaque.
  static constexpr airlift::Color TextColor{0.0f, 0.0f, 0.5f, 1.0f};

  // Where the label goes on a screen of `screen` pixels: a strip along the top edge, 2 % of
  // the height high (rounded down), with a font of that size.
  struct LabelLayout {
    glm::vec2 bottomLeft{0.0f};  // pixels from the bottom-left corner
    glm::vec2 size{0.0f};
    int fontSize = 0;
  };
  static LabelLayout LayoutFor(glm::ivec2 screen);
  // The readout for a frame time in seconds: milliseconds with one decimal, frames per second
  // rounded to a whole number.
  static std::string Text(float frameSeconds);

  // Seconds, the smoothed frame time; 0 before the first frame.
  float deltaTime = 0.0f;

  void Update() override;
  void OnGui() override;

  static void Describe(airlift::TypeBuilder<FPSDisplay>& t);
};

}  // namespace Template::Scripts::Utils
