#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"

namespace airlift {
class CanvasGroup;
template <class C>
class TypeBuilder;
}  // namespace airlift
namespace Template::Scripts::Signal {
class SignalBus;
}

// On a piece of the level's interface that belongs to play, not to the start panel (a throw
// hint, a label): its canvas group stays clear until Play, then fades in, so that nothing of
// it shows over the start panel's buttons.
class ShowOnPlay final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  void OnInit() override;
  void OnStart() override {}

  static void Describe(airlift::TypeBuilder<ShowOnPlay>& t);

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<airlift::CanvasGroup> _group;  // this object's, when left empty
  float delay = 0.3f;     // s after the play signal, while the start panel leaves
  float duration = 0.4f;  // s of the fade

 private:
  void OnPlayLevel(Template::Scripts::Signal::Structs::OnPlayLevel signal);
};
