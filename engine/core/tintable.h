#pragma once

#include "engine/core/color.h"

namespace airlift {

// A component with a colour that tweens and animation clips can drive (images, labels, meshes).
class Tintable {
 public:
  virtual ~Tintable() = default;
  virtual Color GetColor() const = 0;
  virtual void SetColor(const Color& color) = 0;
};

// A component with an opacity that tweens and animation clips can drive (canvas groups).
class Fadable {
 public:
  virtual ~Fadable() = default;
  virtual float GetAlpha() const = 0;
  virtual void SetAlpha(float alpha) = 0;
};

}  // namespace airlift
