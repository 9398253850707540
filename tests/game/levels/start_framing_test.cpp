// The first look at every level: in portrait, at the start panel, the camera shows every bot
// and the helicopter whole, and none of them sits under the top bar, the title or the buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skinned_mesh_renderer.h"
#include "engine/ui/rect_transform.h"
#include "game/characters/bot.h"
#include "game/characters/helicopter.h"
#include "game/flow/game_controller.h"
#include "tests/support/scene_harness.h"

namespace {

using airlift::SceneObject;
using airlift::UiRect;
using airlift::testing::SceneHarness;

// Half the thickness of a bot's limbs and head around its bones, metres.
constexpr float kBoneRadius = 0.25f;
// Pixels kept between a figure and the screen's edge or a panel element.
constexpr float kMargin = 2.0f;

void Grow(UiRect& box, glm::vec2 p) {
  box.min = glm::min(box.min, p);
  box.max = glm::max(box.max, p);
}

// Where `object` is drawn on screen now: its primitives' corners and, for skinned parts, its
// bones widened by a limb's thickness. Empty (min > max) when nothing of it is drawn.
UiRect ScreenBox(const airlift::Camera& camera, const SceneObject& object) {
  UiRect box{glm::vec2(1e9f), glm::vec2(-1e9f)};
  auto project = [&](glm::vec3 world) { Grow(box, glm::vec2(camera.WorldToScreenPoint(world))); };
  for (const airlift::MeshRenderer* mesh : object.GetComponentsInChildren<airlift::MeshRenderer>()) {
    if (!mesh->IsLive() || mesh->mesh == airlift::MeshKind::Plane) continue;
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

bool Overlap(const UiRect& a, const UiRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

std::string Describe(const UiRect& r) {
  char text[96];
  std::snprintf(text, sizeof text, "x %.0f..%.0f y %.0f..%.0f", r.min.x, r.max.x, r.min.y, r.max.y);
  return text;
}

UiRect RectOf(SceneHarness& game, const std::string& path) {
  SceneObject* object = game.Find("Bootstrap/Canvas/StartPanel/" + path);
  EXPECT_NE(object, nullptr) << path;
  const airlift::RectTransform* rect = object ? object->GetComponent<airlift::RectTransform>() : nullptr;
  return rect ? rect->ScreenRect() : UiRect{};
}

TEST(LevelStart, EveryBotAndTheHelicopterAreWholeOnScreenAndClearOfTheStartPanel) {
  SceneHarness probe;
  const int count = probe.GetEngine().Scenes().SceneCount();
  for (int index = 1; index < count; ++index) {
    SCOPED_TRACE(probe.GetEngine().Scenes().BuildList()[static_cast<size_t>(index)]);
    SceneHarness game;
    ASSERT_TRUE(game.Load(index));
    game.Step(10);
    const airlift::Camera* camera = airlift::Camera::Main(game.ActiveScene());
    ASSERT_NE(camera, nullptr);
    const glm::vec2 screen = camera->PixelSize();
    ASSERT_LT(screen.x, screen.y) << "portrait";

    std::vector<SceneObject*> figures;
    for (Bot* bot : game.FindAll<Bot>()) figures.push_back(&bot->Owner());
    const GameController* controller = game.Find<GameController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->ReturnHeli(), nullptr);
    figures.push_back(&controller->ReturnHeli()->Owner());
    ASSERT_GE(figures.size(), 2u);

    // The start panel waits for the player: the bots settle in their rigs and the helicopter
    // hovers meanwhile, so look over its first two seconds.
    for (int step = 0; step < 4; ++step) {
      game.Step(30);
      // Everything above the title's tagline belongs to the top bar and the title; the buttons
      // stand over the lower set. Read as drawn now: the panel pops its buttons in.
      float top = screen.y;
      for (const char* path : {"Money", "Title", "Title/Text", "Title/Tagline", "Settings/SettingsButton"}) {
        top = std::min(top, RectOf(game, path).min.y);
      }
      if (SceneObject* badge = game.Find("Bootstrap/Canvas/LevelBadge")) {
        top = std::min(top, badge->GetComponent<airlift::RectTransform>()->ScreenRect().min.y);
      }
      ASSERT_LT(top, screen.y * 0.85f) << "the title sits in the top band";
      const std::array<std::pair<const char*, UiRect>, 2> buttons{
          {{"Play", RectOf(game, "Play")}, {"Levels", RectOf(game, "Levels")}}};
      for (const SceneObject* figure : figures) {
        const UiRect box = ScreenBox(*camera, *figure);
        const std::string what = figure->name + " at " + Describe(box) + " after " +
                                 std::to_string(10 + 30 * (step + 1)) + " frames";
        ASSERT_LE(box.min.x, box.max.x) << figure->name << " draws nothing";
        EXPECT_TRUE(box.min.x >= kMargin && box.max.x <= screen.x - kMargin && box.min.y >= kMargin)
            << what << ": cut by the screen's edge";
        EXPECT_LE(box.max.y, top - kMargin) << what << ": under the top bar or the title (from y " << top << ")";
        for (const auto& [name, rect] : buttons) {
          UiRect wide = rect;
          wide.min -= kMargin;
          wide.max += kMargin;
          EXPECT_FALSE(Overlap(box, wide)) << what << ": behind " << name << " at " << Describe(rect);
        }
      }
    }
  }
}

}  // namespace
