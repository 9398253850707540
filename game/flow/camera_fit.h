#pragma once

#include "engine/core/behaviour.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

// Keeps a level's framing on every phone, as CanvasFit keeps its canvas: the Camera on its
// object is framed for a screen of `referenceAspect` (width over height); on a narrower one (a
// tall phone) it widens its vertical field of view so that the view stays as wide as designed,
// and what was framed at the sides stays on screen. Wider screens keep the authored field.
class CameraFit final : public airlift::Behaviour {
 public:
  float referenceAspect = 9.0f / 16.0f;

  // The vertical field of view, in degrees, that shows at `aspect` the width that
  // `fieldOfView` shows at `referenceAspect`.
  static float FieldOfViewFor(float fieldOfView, float referenceAspect, float aspect);

  void Update() override { Fit(); }

  static void Describe(airlift::TypeBuilder<CameraFit>& t);

 protected:
  void Awake() override;

 private:
  void Fit();

  float _authoredFieldOfView = 0.0f;
};
