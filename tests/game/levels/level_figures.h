#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/ui/rect_transform.h"
#include "game/characters/bot.h"
#include "game/characters/helicopter.h"
#include "game/flow/game_controller.h"

namespace level_test {

// Half the thickness of a bot's limbs and head around its bones, metres.
inline constexpr float kBoneRadius = 0.25f;

// What a player must see of a level: its bots, then its helicopter.
inline std::vector<airlift::SceneObject*> Figures(const airlift::Scene& scene) {
  std::vector<airlift::SceneObject*> figures;
  for (Bot* bot : scene.FindObjectsOfType<Bot>()) figures.push_back(&bot->Owner());
  if (const GameController* controller = scene.FindObjectOfType<GameController>()) {
    if (Helicopter* heli = controller->ReturnHeli()) figures.push_back(&heli->Owner());
  }
  return figures;
}

// Where `object` is drawn on screen now, in pixels from the bottom-left: its primitives'
// corners and, for skinned parts, its bones widened by a limb's thickness. Empty
// (min > max) when nothing of it is drawn.
inline airlift::UiRect ScreenBox(const airlift::Camera& camera, const airlift::SceneObject& object) {
  airlift::UiRect box{glm::vec2(1e9f), glm::vec2(-1e9f)};
  auto project = [&](glm::vec3 world) {
    const glm::vec2 p(camera.WorldToScreenPoint(world));
    box.min = glm::min(box.min, p);
    box.max = glm::max(box.max, p);
  };
  for (const airlift::MeshRenderer* mesh : object.GetComponentsInChildren<airlift::MeshRenderer>()) {
    if (!mesh->IsLive() || mesh->mesh == airlift::MeshKind::Plane) continue;
    // The capsule and the cylinder are two units tall.
    const float h = mesh->mesh == airlift::MeshKind::Capsule || mesh->mesh == airlift::MeshKind::Cylinder ? 1.0f : 0.5f;
    const glm::mat4 model = mesh->GetTransform().LocalToWorldMatrix();
    for (int corner = 0; corner < 8; ++corner) {
      const glm::vec4 local((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? h : -h, (corner & 4) ? 0.5f : -0.5f, 1.0f);
      project(glm::vec3(model * local));
    }
  }
  for (const airlift::SkinnedMeshRenderer* skin : object.GetComponentsInChildren<airlift::SkinnedMeshRenderer>()) {
    if (!skin->IsLive()) continue;
    for (const airlift::Ref<airlift::Transform>& bone : skin->bones) {
      if (!bone) continue;
      const glm::vec3 at = bone->Position();
      for (int corner = 0; corner < 8; ++corner) {
        project(at + kBoneRadius * glm::vec3((corner & 1) ? 1 : -1, (corner & 2) ? 1 : -1, (corner & 4) ? 1 : -1));
      }
    }
  }
  return box;
}

}  // namespace level_test
