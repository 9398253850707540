/*
 * Registers a behaviour that describes only its base and overrides no frame callbacks.
 */
#include "framework/ui_progress/tween_pop_on_start.h"

#include "engine/reflect/type_registry.h"

static const airlift::TypeRegistration<TweenPopOnStart> registration("TweenPopOnStart");

void TweenPopOnStart::Describe(airlift::TypeBuilder<TweenPopOnStart>& t) { t.Base<airlift::Behaviour>(); }
