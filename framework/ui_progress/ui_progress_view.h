#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/ui_progress/ui_progress_data.h"

namespace airlift {
class SceneObject;
template <class C>
class TypeBuilder;
}  // namespace airlift

namespace Template::Scripts::Signal {
class SignalBus;
}

namespace Template::Scripts::UI::Progress {

class UiProgressViewBar;

// The level-progress panel. It listens for UiProgressData on the scene's signal bus (from
// OnInit until it is destroyed): each one shows or hides the panel and then updates the bar,
// hidden or not. Without a bus it shows nothing.
class UiProgressView final : public airlift::Behaviour, public DI::IInject {
 public:
  void OnInit() override;
  void OnStart() override {}

  static void Describe(airlift::TypeBuilder<UiProgressView>& t);

 protected:
  void OnDestroy() override;

 private:
  void SignalOnEvent(const UiProgressData& data);

  airlift::Ref<Signal::SignalBus> _signalBus;
  airlift::Ref<airlift::SceneObject> _panel;
  airlift::Ref<UiProgressViewBar> _viewBar;
};

}  // namespace Template::Scripts::UI::Progress
