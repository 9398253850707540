#include "engine/platform/gamepad_rumble.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace airlift {

GamepadRumble::GamepadRumble() {
  // SDL counts subsystem starts, so this shares the library with the window.
  _started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!_started) Log::Warning(std::string("haptics: no gamepad rumble, SDL game controllers unavailable: ") + SDL_GetError());
}

GamepadRumble::~GamepadRumble() {
  if (_controller) SDL_GameControllerClose(_controller);
  if (_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

_SDL_GameController* GamepadRumble::Connected() {
  // Updates controller state and notices plugging in and out, with or without an event loop.
  SDL_GameControllerUpdate();
  if (_controller && !SDL_GameControllerGetAttached(_controller)) {
    SDL_GameControllerClose(_controller);
    _controller = nullptr;
  }
  if (_controller) return _controller;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count && !_controller; ++i) {
    if (SDL_IsGameController(i)) _controller = SDL_GameControllerOpen(i);
  }
  return _controller;
}

bool GamepadRumble::Pulse(float strength, std::uint32_t milliseconds) {
  if (!_started) return false;
  SDL_GameController* controller = Connected();
  if (!controller) return false;
  const float s = std::clamp(strength, 0.0f, 1.0f);
  // Both motors: the low-frequency one carries the weight, the high one the crispness.
  const auto low = static_cast<Uint16>(s * 0xffff * 0.6f);
  const auto high = static_cast<Uint16>(s * 0xffff);
  return SDL_GameControllerRumble(controller, low, high, milliseconds) == 0;
}

}  // namespace airlift
