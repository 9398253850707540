#include "engine/tween/tween_system.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/tween/tween_manager.h"

namespace airlift {

void TweenSystem::AdvanceTweens(Engine& engine, Scene& scene) {
  // A scene that never started a tween has no manager; do not create one for it.
  if (TweenManager* tweens = scene.FindService<TweenManager>()) {
    tweens->Advance(engine.GetTime().DeltaTime(), engine.GetTime().UnscaledDeltaTime());
  }
}

}  // namespace airlift
