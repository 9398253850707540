/*
 * Collects the UI hits under the pointer into one shared list, which IsOnUi scans for a valid one.
 */
#include "framework/settings/ui_helper.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"

namespace Template::Scripts::Utils {

std::vector<airlift::UiHit>& UiHelper::Results() {
  static std::vector<airlift::UiHit> hits;
  return hits;
}

const std::vector<airlift::UiHit>& UiHelper::RaycastMouse(airlift::Scene& scene) {
  std::vector<airlift::UiHit>& hits = Results();
  // Cleared before the Input check, so a scene without Input gets an empty list and not the hits
  // of an earlier call.
  hits.clear();
  const airlift::Input* input = scene.GetEngine().FindService<airlift::Input>();
  if (!input) return hits;
  airlift::EventSystem::Of(scene).RaycastAll(input->MousePosition(), hits);
  return hits;
}

bool UiHelper::IsOnUi(airlift::Scene& scene) {
  for (const airlift::UiHit& hit : RaycastMouse(scene)) {
    if (hit.IsValid()) return true;
  }
  return false;
}

}  // namespace Template::Scripts::Utils
