/*
 * Hands the frame's scaled and unscaled delta times to the scene's animator registry, doing
 * nothing when the scene has none.
 */
#include "engine/animation/animation_system.h"

#include "engine/animation/animator_registry.h"
#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace airlift {

void AnimationSystem::AdvanceTweens(Engine& engine, Scene& scene) {
  if (AnimatorRegistry* animators = scene.FindService<AnimatorRegistry>()) {
    animators->Advance(engine.GetTime().DeltaTime(), engine.GetTime().UnscaledDeltaTime());
  }
}

}  // namespace airlift
