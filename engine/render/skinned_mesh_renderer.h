#pragma once

#include <memory>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/body_mesh.h"
#include "engine/core/engine.h"  // drawable.h needs EngineService
#include "engine/render/drawable.h"

namespace airlift {

template <class C>
class TypeBuilder;

// The skinned-mesh stand-in: each part of `sharedMesh` is drawn rigidly at the bone the bone
// array holds at that part's index in the mesh's bind layout. Handing the renderer another
// skeleton's bone array (same layout, other transforms) moves the whole visual model to that
// skeleton at once, with no animation.
//
// A part whose bone entry is empty or missing is not drawn. With an empty bone array the
// mesh is drawn as one rigid model at `rootBone` (or the renderer's own object).
class SkinnedMeshRenderer final : public Component, public Drawable {
 public:
  std::shared_ptr<BodyMesh> sharedMesh;
  std::vector<Ref<Transform>> bones;
  Ref<Transform> rootBone;
  bool castShadows = true;

  // Replaces the bone array, as a rig switch does.
  // Copies into the room the bones already have: a switch between two rigs of one size, as a
  // bot's hanging rig and ragdoll, allocates nothing.
  void SetBones(const std::vector<Ref<Transform>>& newBones) { bones.assign(newBones.begin(), newBones.end()); }

  void Draw(RenderFrame& frame, const DrawContext& context) override;

  static void Describe(TypeBuilder<SkinnedMeshRenderer>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Bone index of each part of _boundMesh, resolved when the mesh changes.
  void Bind();
  const BodyMesh* _boundMesh = nullptr;
  std::vector<int> _partBones;
};

}  // namespace airlift
