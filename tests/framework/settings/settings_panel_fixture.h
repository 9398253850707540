#pragma once

#include <stdexcept>
#include <string>

#include <glm/vec2.hpp>

#include "engine/assets/instantiate.h"
#include "engine/assets/load_result.h"
#include "engine/assets/object_template.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "framework/settings/settings_handler.h"
#include "tests/support/scene_harness.h"

namespace Template::Scripts::Utils::SettingsTemplate::test {

// The game's settings panel template in a scene of its own, beside a HUD strip along the
// bottom of the screen that belongs to another canvas. Headless screens are 540x960 pixels
// and canvases scale their 1080x1920 design by 0.5, so the points below are the template's
// rectangles halved.
class SettingsPanelFixture {
 public:
  static constexpr glm::vec2 SettingsButton{480, 900};
  static constexpr glm::vec2 HapticSwitch{380, 530};
  static constexpr glm::vec2 PrivacyButton{270, 380};
  static constexpr glm::vec2 CloseButton{452, 662};
  static constexpr glm::vec2 PanelBackground{100, 600};  // inside the panel, on no button
  static constexpr glm::vec2 Hud{270, 20};               // on the other canvas
  static constexpr glm::vec2 World{270, 150};            // on no UI at all

  // `storedHaptic` is written before the panel wakes; a negative value leaves no entry.
  void Build(int storedHaptic = -1) {
    if (storedHaptic >= 0) harness.GetRuntime().Prefs().SetInt(SettingsHandler::HapticId, storedHaptic);
    airlift::Scene& scene = harness.NewScene("settings");

    airlift::SceneObject& hud = scene.CreateObject("Hud");
    hud.AddComponent<airlift::Canvas>();
    airlift::SceneObject& strip = hud.CreateChild("Strip");
    auto& rect = strip.AddComponent<airlift::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 0};
    rect.pivot = {0.5f, 0};
    rect.sizeDelta = {0, 100};
    strip.AddComponent<airlift::Image>();

    airlift::LoadResult result;
    auto panel = harness.GetRuntime().Assets().LoadTemplate("templates/settings_panel.json", result);
    if (!panel || !result.Ok()) throw std::runtime_error("settings panel template: " + result.Text());
    root = &airlift::Instantiate(*panel, scene);
    handler = root->GetComponent<SettingsHandler>();
    if (!handler) throw std::runtime_error("the template has no SettingsHandler");
    harness.Step();
  }

  airlift::SceneObject& Object(const std::string& path) {
    airlift::SceneObject* o = root->FindChild(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  bool ViewShown() { return Object("View").ActiveSelf(); }
  bool OnShown() { return Object("View/Haptic/On").ActiveSelf(); }
  bool OffShown() { return Object("View/Haptic/Off").ActiveSelf(); }
  bool StoredHaptic() { return SettingsHandler::IsHaptic(&harness.GetRuntime().Prefs()); }

  airlift::testing::SceneHarness harness;
  airlift::SceneObject* root = nullptr;
  SettingsHandler* handler = nullptr;
};

}  // namespace Template::Scripts::Utils::SettingsTemplate::test
