/*
 * Puts one primitive mesh into each frame's draw list. Enabling adds the component to the scene's
 * DrawableRegistry and disabling removes it; in between, Draw appends its transform and opaque
 * colour to the frame.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {
const TypeRegistration<MeshRenderer> registration("MeshRenderer");
}  // namespace

glm::vec3 PrimitiveScaleForSize(MeshKind kind, const glm::vec3& size) {
  switch (kind) {
    case MeshKind::Capsule:
    // These are two units tall, so a 3 m height needs a y scale of 1.5.
    case MeshKind::Cylinder: return {size.x, size.y * 0.5f, size.z};
    // The plane is 10x10: 20 m across gives a scale of 2. It is flat, so size.y is ignored.
    case MeshKind::Plane: return {size.x * 0.1f, 1.0f, size.z * 0.1f};
    default: return size;
  }
}

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& t) {
  t.Base<Component>();
  t.Field("mesh", &MeshRenderer::mesh);
  t.Field("color", &MeshRenderer::color);
  t.Field("castShadows", &MeshRenderer::castShadows);
}

void MeshRenderer::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<DrawableRegistry>().Add(*this);
}

void MeshRenderer::OnDisable() {
  if (Scene* scene = GetScene()) scene->Service<DrawableRegistry>().Remove(*this);
}

void MeshRenderer::Draw(RenderFrame& frame, const DrawContext&) {
  frame.AddMesh(mesh, GetTransform().LocalToWorldMatrix(), {color.r, color.g, color.b, 1.0f},
                castShadows);
}

}  // namespace airlift
