#pragma once

#include <string>

#include "engine/core/behaviour.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"

namespace Template::Scripts::Signal {
class SignalBus;
}

namespace airlift {
template <class C>
class TypeBuilder;
class TextLabel;
}

// Listens to the demo's signals and says what it heard, in the log and on its label when it
// has one; on the finish it ends the run a moment later.
class DemoListener final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  std::string label = "listener";
  float quitDelay = 0.25f;

  void OnInit() override;
  void OnStart() override {}

  static void Describe(airlift::TypeBuilder<DemoListener>& t);

 private:
  void OnPlay(Template::Scripts::Signal::Structs::OnPlayLevel signal);
  void OnFinish(Template::Scripts::Signal::Structs::OnFinishGame signal);

  void Show(const std::string& text);

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signalBus;
  airlift::Ref<airlift::TextLabel> _display;
  int _heard = 0;
};
