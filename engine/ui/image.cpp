/*
 * Turns an image's placement on screen into one coloured, rotated quad in the render frame.
 */
#include "engine/ui/image.h"

#include "engine/reflect/type_registry.h"
#include "engine/ui/rect_transform.h"

namespace airlift {
namespace {
const TypeRegistration<Image> registration("Image");
}  // namespace

void Image::Describe(TypeBuilder<Image>& t) {
  t.Base<Graphic>().Field("sprite", &Image::sprite).Field("cornerRadius", &Image::cornerRadius);
}

void Image::Emit(RenderFrame& frame, const UiPlacement& placement, float groupAlpha) const {
  // AddQuad is given the minimum corner of the unrotated rectangle, not its centre.
  UiDraw& quad = frame.AddQuad(placement.center - placement.size * 0.5f, placement.size, DrawnColor(groupAlpha), sprite);
  quad.rotation = placement.rotation;
  // Canvas units to pixels: a radius of 24 at scale 0.5 becomes 12.
  quad.cornerRadius = cornerRadius * placement.scale;
}

}  // namespace airlift
