#pragma once

#include "engine/core/component.h"
#include "engine/core/tintable.h"

namespace airlift {

template <class C>
class TypeBuilder;

// What the canvas groups on an object and above it allow.
struct CanvasGroupState {
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Fades and switches a whole subtree of UI: its alpha multiplies the drawn alpha of every
// graphic below (groups nest by multiplying); interactable false makes the buttons below
// ignore the pointer; blocksRaycasts false hides the graphics below from ray casts. A
// disabled group has no effect.
class CanvasGroup final : public Component, public Fadable {
 public:
  static void Describe(TypeBuilder<CanvasGroup>& t);

  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;
  // Starts afresh here instead of combining with the groups above.
  bool ignoreParentGroups = false;

  float GetAlpha() const override { return alpha; }
  void SetAlpha(float a) override { alpha = a; }

  // `above` combined with the enabled groups on `object` (not its ancestors).
  static CanvasGroupState Apply(const SceneObject& object, CanvasGroupState above);
  // The state at `object` from every group on it and above it.
  static CanvasGroupState StateAt(const SceneObject& object);
};

}  // namespace airlift
