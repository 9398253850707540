#pragma once

#include "engine/core/behaviour.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

// Keeps the whole reference design of the Canvas on its object on screen, whatever the window's
// shape: on a screen narrower than the design (a tall phone) the canvas matches the width,
// on a wider one (a landscape window) the height. Nothing is cut off; the spare room goes to
// the edges, where the anchored corners sit.
class CanvasFit final : public airlift::Behaviour {
 public:
  // 0 (match width) or 1 (match height) for a screen and a reference size.
  static float MatchFor(float screenWidth, float screenHeight, float referenceWidth, float referenceHeight);

  void Update() override { Fit(); }

  static void Describe(airlift::TypeBuilder<CanvasFit>& t);

 protected:
  void Awake() override { Fit(); }

 private:
  void Fit();
};
