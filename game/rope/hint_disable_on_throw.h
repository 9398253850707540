#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "framework/di/i_inject.h"
#include "framework/signal/structs.h"

namespace airlift {
template <class C>
class TypeBuilder;
}

namespace Template::Scripts::Signal {
class SignalBus;
}

namespace _Project::Scripts {

// On a hint (a pointer, a label): hidden for good at the level's first rope
// contact with an attachable, whether or not that contact fastens anything.
class HintDisableOnThrow final : public airlift::Behaviour, public Template::Scripts::DI::IInject {
 public:
  void OnInit() override;
  void OnStart() override {}
  void OnAttach(Template::Scripts::Signal::Structs::OnAttachObject signal);

  static void Describe(airlift::TypeBuilder<HintDisableOnThrow>& t);

  airlift::Ref<Template::Scripts::Signal::SignalBus> _signal;
};

}  // namespace _Project::Scripts
