#pragma once

#include <vector>

#include "engine/ui/event_system.h"

namespace airlift {
class Scene;
}

namespace Template::Scripts::Utils {

// Whether the primary pointer is over any UI element of a scene. Static by design: one list of
// hits serves every caller, so asking each frame allocates nothing once it has grown. Main
// thread only.
class UiHelper {
 public:
  UiHelper() = delete;

  // Every raycast target under the primary pointer, topmost first. Always the same list
  // object; its contents are valid until the next call. Empty without an Input service.
  static const std::vector<airlift::UiHit>& RaycastMouse(airlift::Scene& scene);
  // True at the first hit that is still valid (it has its canvas and its object).
  static bool IsOnUi(airlift::Scene& scene);

 private:
  static std::vector<airlift::UiHit>& Results();
};

}  // namespace Template::Scripts::Utils
