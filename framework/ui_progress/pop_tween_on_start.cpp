/*
 * Starts a single scale tween to 1 on all three axes in Start; nothing here keeps hold of it or
 * follows it afterwards.
 */
#include "framework/ui_progress/pop_tween_on_start.h"

#include <glm/vec3.hpp>

#include "engine/core/transform.h"
#include "engine/reflect/type_registry.h"
#include "engine/tween/tweens.h"

static const airlift::TypeRegistration<PopTweenOnStart> registration("PopTweenOnStart");

void PopTweenOnStart::Describe(airlift::TypeBuilder<PopTweenOnStart>& t) { t.Base<airlift::Behaviour>(); }

void PopTweenOnStart::Start() { airlift::Tweens::Scale(GetTransform(), glm::vec3(1.0f), PopSeconds); }
