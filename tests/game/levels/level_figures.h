#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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
#include "tests/support/scene_harness.h"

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

// A screen rectangle as a failure message names it.
inline std::string Describe(const airlift::UiRect& r) {
  char text[96];
  std::snprintf(text, sizeof text, "x %.0f..%.0f y %.0f..%.0f", r.min.x, r.max.x, r.min.y, r.max.y);
  return text;
}

// Where the canvas element at `path` (under the bootstrap's canvas) sits on screen.
inline airlift::UiRect CanvasRect(airlift::testing::SceneHarness& game, const std::string& path) {
  airlift::SceneObject* object = game.Find("Bootstrap/Canvas/" + path);
  EXPECT_NE(object, nullptr) << path;
  const auto* rect = object ? object->GetComponent<airlift::RectTransform>() : nullptr;
  return rect ? rect->ScreenRect() : airlift::UiRect{};
}

}  // namespace level_test
