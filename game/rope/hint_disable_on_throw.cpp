/*
 * Hides its own object the first time OnAttachObject comes over the signal bus, then stops
 * listening.
 */
#include "game/rope/hint_disable_on_throw.h"

#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "framework/signal/signal_bus.h"

namespace _Project::Scripts {

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<HintDisableOnThrow> registration("HintDisableOnThrow");

void HintDisableOnThrow::Describe(airlift::TypeBuilder<HintDisableOnThrow>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signal", &HintDisableOnThrow::_signal);
}

void HintDisableOnThrow::OnInit() {
  if (_signal) _signal->Sub<Structs::OnAttachObject>(*this, &HintDisableOnThrow::OnAttach);
}

void HintDisableOnThrow::OnAttach(Structs::OnAttachObject) {
  // Unsubscribing first makes this a one-time act: a later OnAttachObject cannot hide the object
  // again if something else has shown it since.
  if (_signal) _signal->UnSub<Structs::OnAttachObject>(*this, &HintDisableOnThrow::OnAttach);
  Owner().SetActive(false);
}

}  // namespace _Project::Scripts
