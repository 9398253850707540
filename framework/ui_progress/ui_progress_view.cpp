/*
 * Passes progress signals from the bus on to the panel and its bar. OnInit subscribes
 * SignalOnEvent and OnDestroy takes the same method off again, so the two must name the same
 * signal type and handler.
 */
#include "framework/ui_progress/ui_progress_view.h"

#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "framework/signal/signal_bus.h"
#include "framework/ui_progress/ui_progress_view_bar.h"

namespace Template::Scripts::UI::Progress {

static const airlift::TypeRegistration<UiProgressView> registration("UiProgressView");

void UiProgressView::Describe(airlift::TypeBuilder<UiProgressView>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_panel", &UiProgressView::_panel);
  t.Field("_viewBar", &UiProgressView::_viewBar);
  t.In("_signalBus", &UiProgressView::_signalBus);
}

void UiProgressView::OnInit() {
  if (_signalBus) _signalBus->Sub<UiProgressData>(*this, &UiProgressView::SignalOnEvent);
}

void UiProgressView::OnDestroy() {
  if (_signalBus) _signalBus->UnSub<UiProgressData>(*this, &UiProgressView::SignalOnEvent);
}

// Each reference is tested on its own, so a view without a panel still updates its bar.
void UiProgressView::SignalOnEvent(const UiProgressData& data) {
  if (_panel) _panel->SetActive(data.IsActiveView);
  if (_viewBar) _viewBar->UpdateData(data);
}

}  // namespace Template::Scripts::UI::Progress
