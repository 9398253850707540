/*
 * Translates SDL events into pointer and key calls on Input. Events wait in a queue until Poll,
 * which passes each to Apply; that picks the action by event type and converts window points or
 * touch fractions to bottom-left pixels. The tracked finger's state lasts across polls, since a
 * touch may span many frames.
 */
#include "engine/input/sdl_input.h"

#include <SDL2/SDL.h>

namespace airlift {

SdlInput::SdlInput(SDL_Window* window, std::function<void()> pump) : _window(window), _pump(std::move(pump)) {}

SdlInput::~SdlInput() = default;

void SdlInput::Queue(const SDL_Event& event) { _queue.push_back(event); }

void SdlInput::Poll(Input& input) {
  // The pump runs first so that events it hands to Queue are applied in this poll instead of the
  // next one.
  if (_pump) _pump();
  for (const SDL_Event& event : _queue) Apply(event, input);
  // Cleared only after the loop, so nothing called from Apply may queue an event: growing the
  // vector would invalidate the iteration.
  _queue.clear();
}

// SDL reports the mouse in window points from the top-left, which differ from pixels on
// high-density displays. With an 800x600 window and a 1600x1200 drawable, (100, 50) scales by 2
// and flips to (200, 1100). Without a window the coordinates pass through unscaled and unflipped.
glm::vec2 SdlInput::FromWindowPoint(int x, int y) const {
  if (!_window) return {static_cast<float>(x), static_cast<float>(y)};
  int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
  SDL_GetWindowSize(_window, &pointsW, &pointsH);
  SDL_GL_GetDrawableSize(_window, &pixelsW, &pixelsH);
  // A window without area would make the scale divide by zero.
  if (pointsW <= 0 || pointsH <= 0) return glm::vec2(0.0f);
  const float sx = static_cast<float>(pixelsW) / static_cast<float>(pointsW);
  const float sy = static_cast<float>(pixelsH) / static_cast<float>(pointsH);
  return {static_cast<float>(x) * sx, static_cast<float>(pixelsH) - static_cast<float>(y) * sy};
}

glm::vec2 SdlInput::FromTouch(float x, float y) const {
  // Finger positions are fractions of the window, from its top-left.
  int pixelsW = 0, pixelsH = 0;
  if (_window) SDL_GL_GetDrawableSize(_window, &pixelsW, &pixelsH);
  // On a drawable 1200 pixels high, y = 0.25 becomes 900. Without a window both sizes stay 0, and
  // so does the result.
  return {x * static_cast<float>(pixelsW), (1.0f - y) * static_cast<float>(pixelsH)};
}

void SdlInput::Apply(const SDL_Event& event, Input& input) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) return;
      input.MovePointer(FromWindowPoint(event.motion.x, event.motion.y));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) return;
      int button = -1;
      if (event.button.button == SDL_BUTTON_LEFT) button = 0;
      if (event.button.button == SDL_BUTTON_RIGHT) button = 1;
      if (event.button.button == SDL_BUTTON_MIDDLE) button = 2;
      // Buttons without a mapping, such as the side buttons, are dropped.
      if (button < 0) return;
      const glm::vec2 at = FromWindowPoint(event.button.x, event.button.y);
      if (event.type == SDL_MOUSEBUTTONDOWN) {
        input.PressButton(button, at);
      } else {
        input.ReleaseButton(button, at);
      }
      return;
    }
    case SDL_FINGERDOWN:
      if (_fingerDown) return;
      _fingerDown = true;
      _finger = event.tfinger.fingerId;
      input.PressButton(0, FromTouch(event.tfinger.x, event.tfinger.y));
      return;
    case SDL_FINGERMOTION:
      if (_fingerDown && event.tfinger.fingerId == _finger) {
        input.MovePointer(FromTouch(event.tfinger.x, event.tfinger.y));
      }
      return;
    case SDL_FINGERUP:
      // Lifting another finger must not release the button. Once the tracked one lifts, a finger
      // still resting on the screen does not take over; the next press needs a new finger-down
      // event.
      if (!_fingerDown || event.tfinger.fingerId != _finger) return;
      _fingerDown = false;
      input.ReleaseButton(0, FromTouch(event.tfinger.x, event.tfinger.y));
      return;
    case SDL_KEYDOWN:
      // Key repeats sent while a key is held are skipped, so holding it counts as one press.
      if (event.key.repeat == 0) input.PressKey(KeyFromSdl(event.key.keysym.sym));
      return;
    case SDL_KEYUP:
      input.ReleaseKey(KeyFromSdl(event.key.keysym.sym));
      return;
    case SDL_WINDOWEVENT:
      // A held button whose release goes to another window would stay held for ever.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        input.ReleaseAll();
        _fingerDown = false;
      }
      return;
    default: return;
  }
}

// The three range cases add an offset, so Key must keep its letters, digits and function keys
// contiguous and in SDL's order: SDLK_c lies 2 past SDLK_a and gives the value of Key::A plus 2.
Key SdlInput::KeyFromSdl(int32_t keycode) {
  if (keycode >= SDLK_a && keycode <= SDLK_z) {
    return static_cast<Key>(static_cast<int>(Key::A) + (keycode - SDLK_a));
  }
  if (keycode >= SDLK_0 && keycode <= SDLK_9) {
    return static_cast<Key>(static_cast<int>(Key::Num0) + (keycode - SDLK_0));
  }
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) {
    return static_cast<Key>(static_cast<int>(Key::F1) + (keycode - SDLK_F1));
  }
  switch (keycode) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: return Key::Return;
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LSHIFT: return Key::LeftShift;
    case SDLK_RSHIFT: return Key::RightShift;
    case SDLK_LCTRL: return Key::LeftControl;
    case SDLK_RCTRL: return Key::RightControl;
    default: return Key::Unknown;
  }
}

}  // namespace airlift
