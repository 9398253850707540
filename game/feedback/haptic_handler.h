#pragma once

#include "engine/core/routine.h"

namespace airlift {
class Engine;
}

// The game's two vibrations, both obeying the player's haptic switch
// (SettingsHandler::IsHaptic in the engine's preference store). The pulses go to the engine's
// Haptics service as light impacts; without that service nothing is played. Static by design.
class HapticHandler {
 public:
  HapticHandler() = delete;

  // Seconds of scaled time the long buzz lasts.
  static constexpr float LongHapticLength = 1.0f;

  // One light pulse if haptics are on at this moment. A null engine does nothing.
  static void SmallHaptic(airlift::Engine* engine);
  // The buzz that goes with the scene's collapse, as a routine for the caller to start: a light
  // pulse at once and then one every frame until LongHapticLength seconds of frame steps have
  // passed (about 60 at 60 frames per second). The switch is read once, when the routine
  // starts; switching haptics off during the buzz does not shorten it.
  static airlift::Routine LongHaptic(airlift::Engine* engine);
};
