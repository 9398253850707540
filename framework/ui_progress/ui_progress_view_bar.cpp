/*
 * Scales the bar and writes the level numbers; Awake has to measure the bar before UpdateData
 * changes its width.
 */
#include "framework/ui_progress/ui_progress_view_bar.h"

#include <string>

#include "engine/reflect/type_registry.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_label.h"

namespace Template::Scripts::UI::Progress {

static const airlift::TypeRegistration<UiProgressViewBar> registration("UiProgressViewBar");

void UiProgressViewBar::Describe(airlift::TypeBuilder<UiProgressViewBar>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_currentLevelText", &UiProgressViewBar::_currentLevelText);
  t.Field("_nextLevelText", &UiProgressViewBar::_nextLevelText);
  t.Field("_bar", &UiProgressViewBar::_bar);
}

void UiProgressViewBar::Awake() {
  if (_bar) _totalBarLength = _bar->Rect().Width();
}

void UiProgressViewBar::UpdateData(const UiProgressData& data) {
  // Always scales the width measured in Awake, not the current one, so repeated updates do not
  // compound: with 400 measured, 0.25 gives 100 and a later 0.5 gives 200.
  if (_bar) _bar->sizeDelta.x = _totalBarLength * data.ProgressProc;
  if (_currentLevelText) _currentLevelText->text = std::to_string(data.CurrentLevel);
  if (_nextLevelText) _nextLevelText->text = std::to_string(data.NextLevel);
}

}  // namespace Template::Scripts::UI::Progress
