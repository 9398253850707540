/*
 * Finds a particle effect among this object and its children at start, then plays it after a delay
 * once the end-of-level signal arrives. The lifetime range is changed around the `Play` call only
 * when `_changeLifetime` is set.
 */
#include "game/feedback/visual_effects_manager.h"

#include "engine/core/scene_object.h"
#include "engine/fx/particle_effect.h"
#include "engine/reflect/type_registry.h"
#include "framework/signal/signal_bus.h"
#include "game/feedback/utils.h"
#include "game/flow/game_controller.h"

using Template::Scripts::Signal::Structs;

static const airlift::TypeRegistration<VisualEffectsManager> registration("VisualEffectsManager");

void VisualEffectsManager::Describe(airlift::TypeBuilder<VisualEffectsManager>& t) {
  t.Base<airlift::Behaviour>();
  t.Field("_maxLifetime", &VisualEffectsManager::_maxLifetime);
  t.Field("_changeLifetime", &VisualEffectsManager::_changeLifetime);
  t.In("_gameController", &VisualEffectsManager::_gameController);
  t.In("_signalBus", &VisualEffectsManager::_signalBus);
}

void VisualEffectsManager::OnStart() {
  _particleSystem = airlift::Ref<airlift::ParticleEffect>(Owner().GetComponentInChildren<airlift::ParticleEffect>());
  if (_signalBus) _signalBus->Sub<Structs::OnFinishGame>(*this, &VisualEffectsManager::EnableVFX);
}

void VisualEffectsManager::EnableVFX(Structs::OnFinishGame) {
  // Without an effect no routine is started, so this signal has no later result.
  if (!_particleSystem) return;
  airlift::Ref<VisualEffectsManager> self(this);
  StartRoutine(Utils::WaitForSeconds(Tuning::TimeToWaitBeforeExplosion(_gameController), [self] {
    // Both are tested again because either may have been destroyed during the wait.
    if (!self || !self->_particleSystem) return;
    airlift::ParticleEffect& effect = *self->_particleSystem;
    if (self->_changeLifetime) effect.startLifetime = airlift::ParticleRange::Between(0.0f, 1.0f);
    effect.Play();
    // The 0 to 1 range holds only across `Play`; with `_maxLifetime` at 3 the effect is then left
    // with 0 to 3.
    if (self->_changeLifetime) effect.startLifetime = airlift::ParticleRange::Between(0.0f, self->_maxLifetime);
  }));
}
