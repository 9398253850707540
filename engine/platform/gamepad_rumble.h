#pragma once

#include <cstdint>

#include "engine/platform/haptics.h"

struct _SDL_GameController;

namespace airlift {

// Rumble through the first connected SDL game controller. Starts SDL's game-controller
// subsystem only (no video, so it works headless) and picks up controllers plugged in later.
// Without one, or when SDL cannot start the subsystem, every pulse answers false.
class GamepadRumble final : public RumbleDevice {
 public:
  GamepadRumble();
  ~GamepadRumble() override;
  GamepadRumble(const GamepadRumble&) = delete;
  GamepadRumble& operator=(const GamepadRumble&) = delete;

  bool Pulse(float strength, std::uint32_t milliseconds) override;

  // False when SDL's game-controller subsystem could not be started (logged once).
  bool Started() const { return _started; }

 private:
  // The controller to rumble, opened on demand; null when none is connected.
  _SDL_GameController* Connected();

  bool _started = false;
  _SDL_GameController* _controller = nullptr;
};

}  // namespace airlift
