#pragma once

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"

// The points that bound what a figure (a bot, the helicopter, the handle) draws now, in world
// space: the corners of its primitives' boxes and, for skinned parts, its bones widened by a
// limb's thickness. Whatever frames a figure (the play camera, the tests of the framing)
// reads it through these. Stateless.
class FigurePoints {
 public:
  FigurePoints() = delete;

  // Half the thickness of a bot's limbs and head around its bones, metres.
  static constexpr float BoneRadius = 0.25f;

  // Calls `visit(glm::vec3)` for each point; nothing for a figure that draws nothing.
  // Planes, which have no depth to bound, are left out, and so is what lies under `leaveOut`
  // (the handle a bot holds, which flies off with a throw). Allocates nothing.
  template <class Visit>
  static void ForEach(const airlift::SceneObject& figure, Visit&& visit, const airlift::SceneObject* leaveOut = nullptr) {
    auto leftOut = [leaveOut](const airlift::SceneObject& object) {
      return leaveOut && (&object == leaveOut || object.IsDescendantOf(*leaveOut));
    };
    figure.ForEachComponentInChildren<airlift::MeshRenderer>([&](const airlift::MeshRenderer& mesh) {
      if (!mesh.IsLive() || mesh.mesh == airlift::MeshKind::Plane || leftOut(mesh.Owner())) return;
      // The capsule and the cylinder are two units tall, the others one.
      const float h = mesh.mesh == airlift::MeshKind::Capsule || mesh.mesh == airlift::MeshKind::Cylinder ? 1.0f : 0.5f;
      const glm::mat4 model = mesh.GetTransform().LocalToWorldMatrix();
      for (int corner = 0; corner < 8; ++corner) {
        const glm::vec4 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? h : -h, (corner & 4) ? 0.5f : -0.5f, 1.0f);
        visit(glm::vec3(model * local));
      }
    });
    figure.ForEachComponentInChildren<airlift::SkinnedMeshRenderer>([&](const airlift::SkinnedMeshRenderer& skin) {
      if (!skin.IsLive() || leftOut(skin.Owner())) return;
      for (const airlift::Ref<airlift::Transform>& bone : skin.bones) {
        if (!bone) continue;
        const glm::vec3 at = bone->Position();
        for (int corner = 0; corner < 8; ++corner) {
          visit(at + BoneRadius * glm::vec3((corner & 1) ? 1 : -1, (corner & 2) ? 1 : -1, (corner & 4) ? 1 : -1));
        }
      }
    });
  }
};
