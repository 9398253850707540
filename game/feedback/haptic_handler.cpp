/*
 * Plays light haptic pulses, singly or once a frame for a while, after checking the player's
 * setting through `HapticsOn`; both public methods send their pulses through `LightPulse`.
 */
#include "game/feedback/haptic_handler.h"

#include "engine/core/engine.h"
#include "engine/platform/haptics.h"
#include "engine/platform/preferences.h"
#include "framework/settings/settings_handler.h"

namespace {

using Template::Scripts::Utils::SettingsTemplate::SettingsHandler;

bool HapticsOn(const airlift::Engine& engine) {
  return SettingsHandler::IsHaptic(engine.FindService<airlift::Preferences>());
}

void LightPulse(const airlift::Engine& engine) {
  if (airlift::Haptics* haptics = engine.FindService<airlift::Haptics>()) haptics->LightImpact();
}

}  // namespace

void HapticHandler::SmallHaptic(airlift::Engine* engine) {
  if (engine && HapticsOn(*engine)) LightPulse(*engine);
}

airlift::Routine HapticHandler::LongHaptic(airlift::Engine* engine) {
  // The engine outlives every scene and so every routine; a raw pointer is safe here.
  if (!engine || !HapticsOn(*engine)) co_return;
  float elapsed = 0.0f;
  // The test comes last, so one pulse is played even if the first frame step exceeds the whole
  // length. Frame steps of 0.25 s give 4 pulses.
  do {
    LightPulse(*engine);
    elapsed += engine->GetTime().DeltaTime();
    co_await airlift::NextFrame{};
  } while (elapsed < LongHapticLength);
}
