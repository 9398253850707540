/*
 * Counts the level-play signals it hears, shows the count, and on the finish signal logs the total
 * and asks the engine to quit after a delay. The bus has to be injected before OnInit, where both
 * handlers are subscribed; without it neither is, and this object does not end the run.
 */
#include "app/demo/demo_listener.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/reflect/type_registry.h"
#include "engine/ui/text_label.h"
#include "framework/signal/signal_bus.h"
#include "game/feedback/utils.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<DemoListener> registration("DemoListener");

void DemoListener::Describe(airlift::TypeBuilder<DemoListener>& t) {
  t.Base<airlift::Behaviour>().Field("label", &DemoListener::label).Field("quitDelay", &DemoListener::quitDelay);
  t.Field("display", &DemoListener::_display);
  t.In("_signalBus", &DemoListener::_signalBus);
}

void DemoListener::OnInit() {
  if (!_signalBus) return;
  _signalBus->Sub<Structs::OnPlayLevel>(*this, &DemoListener::OnPlay);
  _signalBus->Sub<Structs::OnFinishGame>(*this, &DemoListener::OnFinish);
}

void DemoListener::Show(const std::string& text) {
  if (_display) _display->text = text;
}

void DemoListener::OnPlay(Structs::OnPlayLevel) {
  ++_heard;
  Show(label + ": " + std::to_string(_heard) + (_heard == 1 ? " pulse" : " pulses"));
}

void DemoListener::OnFinish(Structs::OnFinishGame signal) {
  airlift::Log::Info("demo: " + label + " heard " + std::to_string(_heard) + " pulses, then the finish (" +
                     (signal.Finished ? "won" : "lost") + ")");
  Show(label + ": " + std::to_string(_heard) + " pulses, then the finish");
  // The callback runs after the delay, when the listener may be gone. It holds a Ref and tests it,
  // where a bare `this` could dangle.
  airlift::Ref<DemoListener> self(this);
  StartRoutine(Utils::WaitForSeconds(quitDelay, [self] {
    if (self) self->GetEngine()->RequestQuit();
  }));
}
