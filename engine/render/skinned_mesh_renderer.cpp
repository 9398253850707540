/*
 * Draws a mesh as separate rigid parts, each placed by the position and rotation of one bone.
 * While enabled, the component is listed in the scene's DrawableRegistry. Draw rebinds when the
 * mesh pointer differs from the last one bound, which resolves bone names to indices once instead
 * of every frame, and then adds one mesh per part. The bone array itself is read on every draw, so
 * replacing it needs no rebind.
 */
#include "engine/render/skinned_mesh_renderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/reflect/type_registry.h"

namespace airlift {
namespace {

const TypeRegistration<SkinnedMeshRenderer> registration("SkinnedMeshRenderer");

// A bone's pose without its scale: part sizes are metres whatever the rig's scale.
glm::mat4 BonePose(const Transform& bone) {
  glm::mat4 pose = glm::mat4_cast(bone.Rotation());
  pose[3] = glm::vec4(bone.Position(), 1.0f);
  return pose;
}

}  // namespace

void SkinnedMeshRenderer::Describe(TypeBuilder<SkinnedMeshRenderer>& t) {
  t.Base<Component>();
  t.Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh);
  t.Field("bones", &SkinnedMeshRenderer::bones);
  t.Field("rootBone", &SkinnedMeshRenderer::rootBone);
  t.Field("castShadows", &SkinnedMeshRenderer::castShadows);
}

void SkinnedMeshRenderer::OnEnable() {
  if (Scene* scene = GetScene()) scene->Service<DrawableRegistry>().Add(*this);
}

void SkinnedMeshRenderer::OnDisable() {
  if (Scene* scene = GetScene()) scene->Service<DrawableRegistry>().Remove(*this);
}

void SkinnedMeshRenderer::Bind() {
  _boundMesh = sharedMesh.get();
  _partBones.clear();
  if (!_boundMesh) return;
  for (size_t i = 0; i < _boundMesh->parts.size(); ++i) {
    const BodyPart& part = _boundMesh->parts[i];
    const int index = _boundMesh->BoneIndex(part.bone);
    if (index < 0) {
      Log::Error(_boundMesh->assetPath + ": parts[" + std::to_string(i) + "].bone: '" + part.bone +
                 "' is not one of the mesh's bones; the part is not drawn (on '" + Name() + "')");
    }
    // Stored even when negative, so that _partBones stays parallel to the parts and Draw can index
    // both with i.
    _partBones.push_back(index);
  }
}

void SkinnedMeshRenderer::Draw(RenderFrame& frame, const DrawContext&) {
  if (sharedMesh.get() != _boundMesh) Bind();
  if (!_boundMesh) return;
  const bool rigid = bones.empty();
  const Transform& root = rootBone ? *rootBone : GetTransform();
  const glm::mat4 rigidPose = BonePose(root);
  for (size_t i = 0; i < _boundMesh->parts.size(); ++i) {
    const BodyPart& part = _boundMesh->parts[i];
    const int index = _partBones[i];
    const Transform* bone = nullptr;
    if (!rigid) {
      // The index comes from the mesh's layout, and the bone array may be shorter: index 10 is
      // skipped with 10 bones.
      if (index < 0 || static_cast<size_t>(index) >= bones.size()) continue;
      bone = bones[static_cast<size_t>(index)].Get();
      if (!bone) continue;
    }
    glm::mat4 model = bone ? BonePose(*bone) : rigidPose;
    // Scale is multiplied in last and so acts on the vertices first, which keeps the part's size
    // from stretching its offset.
    model = glm::translate(model, part.position) * glm::mat4_cast(part.rotation);
    model = glm::scale(model, PrimitiveScaleForSize(part.mesh, part.size));
    frame.AddMesh(part.mesh, model, {part.color.r, part.color.g, part.color.b, 1.0f}, castShadows);
  }
}

}  // namespace airlift
