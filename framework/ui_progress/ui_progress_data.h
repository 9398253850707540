#pragma once

#include <cstdint>

namespace Template::Scripts::UI::Progress {

// What the level-progress panel shows; delivered as a signal on the scene's bus.
struct UiProgressData {
  bool IsActiveView = false;
  // Fraction of the bar, 0 to 1; not clamped, so above 1 the bar grows past its measured width.
  float ProgressProc = 0.0f;
  std::int32_t CurrentLevel = 0;
  std::int32_t NextLevel = 0;
};

}  // namespace Template::Scripts::UI::Progress
