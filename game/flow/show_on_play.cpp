/*
 * Keeps a canvas group clear from initialisation until the play signal arrives, then fades it in
 * after a delay.
 */
#include "game/flow/show_on_play.h"

#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas_group.h"
#include "framework/signal/signal_bus.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<ShowOnPlay> registration("ShowOnPlay");

void ShowOnPlay::Describe(airlift::TypeBuilder<ShowOnPlay>& t) {
  t.Base<airlift::Behaviour>();
  t.In("_signalBus", &ShowOnPlay::_signalBus);
  t.Field("_group", &ShowOnPlay::_group);
  t.Field("delay", &ShowOnPlay::delay);
  t.Field("duration", &ShowOnPlay::duration);
}

void ShowOnPlay::OnInit() {
  // The fallback lookup must come before the alpha is cleared, or an object relying on its own
  // group would stay visible over the start panel. Without either group, the signal does nothing.
  if (!_group) _group = Owner().GetComponent<airlift::CanvasGroup>();
  if (_group) _group->alpha = 0.0f;
  if (_signalBus) _signalBus->Sub<Structs::OnPlayLevel>(*this, &ShowOnPlay::OnPlayLevel);
}

void ShowOnPlay::OnPlayLevel(Structs::OnPlayLevel) {
  if (_group) airlift::Tweens::Fade(*_group, 1.0f, duration).SetDelay(delay);
}
