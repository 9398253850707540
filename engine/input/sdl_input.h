#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/input/input.h"

struct SDL_Window;
union SDL_Event;

namespace airlift {

// Input from SDL events. Mouse button 0 (left), 1 (right) and 2 (middle) map to the pointer
// buttons; the first finger down drives button 0 until it lifts, and further fingers are
// ignored. Positions become pixels from the bottom-left of `window`'s drawing area. SDL's
// mouse events synthesised from touches are dropped, so a touch counts once.
//
// The window's event pump hands events to Queue; Poll runs `pump` (when set) and applies the
// queued events to this frame's input in the order they came.
class SdlInput final : public InputBackend {
 public:
  explicit SdlInput(SDL_Window* window, std::function<void()> pump = {});
  ~SdlInput() override;

  void Queue(const SDL_Event& event);
  void Poll(Input& input) override;

  // SDL's key symbol as our Key; Key::Unknown for keys the game does not name.
  static Key KeyFromSdl(int32_t keycode);

 private:
  void Apply(const SDL_Event& event, Input& input);
  glm::vec2 FromWindowPoint(int x, int y) const;
  glm::vec2 FromTouch(float x, float y) const;

  SDL_Window* _window;
  std::function<void()> _pump;
  std::vector<SDL_Event> _queue;
  int64_t _finger = 0;
  bool _fingerDown = false;
};

}  // namespace airlift
