#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/ui_progress/ui_progress_data.h"

namespace airlift {
class RectTransform;
class TextLabel;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::UI::Progress {

// The bar of the level-progress panel and the level numbers at its two ends. The bar's full
// width is measured once, when the component wakes; set its anchors to coincide (a fixed-size
// bar) so that its size delta is its width.
class UiProgressViewBar final : public airlift::Behaviour {
 public:
  // Bar width = measured width * ProgressProc (canvas units), height unchanged; the level
  // numbers as plain decimal digits.
  void UpdateData(const UiProgressData& data);

  float TotalBarLength() const { return _totalBarLength; }

  static void Describe(airlift::TypeBuilder<UiProgressViewBar>& t);

 protected:
  void Awake() override;

 private:
  airlift::Ref<airlift::TextLabel> _currentLevelText;
  airlift::Ref<airlift::TextLabel> _nextLevelText;
  airlift::Ref<airlift::RectTransform> _bar;
  float _totalBarLength = 0.0f;  // canvas units
};

}  // namespace Template::Scripts::UI::Progress
