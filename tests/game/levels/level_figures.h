#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "game/characters/bot.h"
#include "game/characters/helicopter.h"
#include "game/flow/figure_points.h"
#include "game/flow/game_controller.h"

namespace level_test {

// What a player must see of a level: its bots, then its helicopter.
inline std::vector<airlift::SceneObject*> Figures(const airlift::Scene& scene) {
  std::vector<airlift::SceneObject*> figures;
  for (Bot* bot : scene.FindObjectsOfType<Bot>()) figures.push_back(&bot->Owner());
  if (const GameController* controller = scene.FindObjectOfType<GameController>()) {
    if (Helicopter* heli = controller->ReturnHeli()) figures.push_back(&heli->Owner());
  }
  return figures;
}

// Where `object` is drawn on screen now, in pixels from the bottom-left: its figure points
// projected, without what lies under `leaveOut`. Empty (min > max) when nothing of it is drawn.
inline airlift::UiRect ScreenBox(const airlift::Camera& camera, const airlift::SceneObject& object,
                                 const airlift::SceneObject* leaveOut = nullptr) {
  airlift::UiRect box{glm::vec2(1e9f), glm::vec2(-1e9f)};
  FigurePoints::ForEach(
      object,
      [&](const glm::vec3& world) {
        const glm::vec2 p(camera.WorldToScreenPoint(world));
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
      },
      leaveOut);
  return box;
}

}  // namespace level_test
