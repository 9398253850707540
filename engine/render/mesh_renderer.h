#pragma once

#include "engine/core/color.h"
#include "engine/core/component.h"
#include "engine/core/tintable.h"
#include "engine/core/engine.h"  // drawable.h needs EngineService
#include "engine/render/drawable.h"
#include "engine/render/mesh_kind_names.h"

namespace airlift {

template <class C>
class TypeBuilder;

// A primitive mesh drawn at its object's transform (scale included), lit and shadowed.
class MeshRenderer final : public Component, public Drawable, public Tintable {
 public:
  MeshKind mesh = MeshKind::Box;
  Color color;  // as data files write it ("#rrggbb"); alpha is ignored (opaque)
  bool castShadows = true;

  Color GetColor() const override { return color; }
  void SetColor(const Color& c) override { color = c; }

  void Draw(RenderFrame& frame, const DrawContext& context) override;

  static void Describe(TypeBuilder<MeshRenderer>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace airlift
