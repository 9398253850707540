/*
 * Runs a timed routine that fires the level-play signal on each pulse and the finish signal once
 * after the last. Describe exposes the two settings and requests the signal bus; without a bus the
 * pulses are still logged and shown.
 */
#include "app/demo/demo_beacon.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/tween/tweens.h"
#include "engine/reflect/type_registry.h"
#include "framework/signal/signal_bus.h"
#include "framework/signal/structs.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<DemoBeacon> registration("DemoBeacon");

void DemoBeacon::Describe(airlift::TypeBuilder<DemoBeacon>& t) {
  t.Base<airlift::Behaviour>().Field("interval", &DemoBeacon::interval).Field("pulses", &DemoBeacon::pulses);
  t.In("_signalBus", &DemoBeacon::_signalBus);
}

void DemoBeacon::OnStart() { StartRoutine(Pulse()); }

airlift::Routine DemoBeacon::Pulse() {
  for (int i = 1; i <= pulses; ++i) {
    co_await airlift::WaitSeconds{interval};
    airlift::Log::Info("demo: pulse " + std::to_string(i) + " of " + std::to_string(pulses));
    airlift::Transform& transform = GetTransform();
    // The resting scale is read anew on each pulse, so the tween has to end before the next one:
    // it takes 0.4 s of a 0.5 s interval.
    const glm::vec3 rest = transform.LocalScale();
    transform.SetLocalScale(rest * 1.35f);
    airlift::Tweens::Scale(transform, rest, interval * 0.8f).SetEase(airlift::Ease::OutQuad);
    if (_signalBus) _signalBus->Fire(Structs::OnPlayLevel{});
  }
  if (_signalBus) _signalBus->Fire(Structs::OnFinishGame{nullptr, true, pulses});
}
