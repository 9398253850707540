#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace airlift {

struct WindowOptions {
  std::string title = "Airlift";
  int width = 540;  // window points; portrait like a phone
  int height = 960;
  bool resizable = true;
  bool highDpi = true;
  bool gles = false;  // an OpenGL ES 3.0 context instead of desktop OpenGL 3.3 core
  bool vsync = true;
  // Render with no display, as SDL_VIDEODRIVER=offscreen does; honoured when this is
  // the first window of the process (SDL picks its video driver once).
  bool offscreen = false;
};

// The SDL2 window with its GL context, current on the creating thread. Under
// SDL_VIDEODRIVER=offscreen it renders with no display at all (Mesa); a headless run
// creates no Window.
class Window {
 public:
  using EventHandler = std::function<void(const SDL_Event&)>;

  // Null on failure, with SDL's reason in `error` (for instance, the context kind is
  // not available on this machine).
  static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  glm::ivec2 Size() const;          // window points
  glm::ivec2 DrawableSize() const;  // pixels: the renderer's viewport and the screen size
  void SetSize(glm::ivec2 points);
  // A point in window coordinates (top-left origin, points) as screen pixels with the
  // origin at the bottom-left, as pointer input reports positions.
  glm::vec2 ToScreenPixels(glm::vec2 windowPoint) const;

  bool IsGles() const { return _gles; }
  bool IsOffscreen() const { return _offscreen; }
  // "OpenGL 3.3 core" or "OpenGL ES 3.0", as granted.
  std::string ContextDescription() const;

  // Every event the next PumpEvents takes goes to `handler` (the input backend: mouse,
  // touch, keys). Set once; replacing it is allowed between frames.
  void SetEventHandler(EventHandler handler) { _handler = std::move(handler); }
  // Drains SDL's queue. Returns false once quitting was asked for (window closed).
  bool PumpEvents();
  bool QuitRequested() const { return _quit; }

  // Frames per second Present paces to; 0 or less: no pacing beyond vsync.
  void SetTargetFrameRate(int framesPerSecond) { _targetFrameRate = framesPerSecond; }
  int TargetFrameRate() const { return _targetFrameRate; }
  // False if the driver refuses the swap interval.
  bool SetVsync(bool on);
  // Shows the frame, then waits out the rest of the frame's time at the target rate.
  void Present();

  SDL_Window* Handle() const { return _window; }

 private:
  Window() = default;

  SDL_Window* _window = nullptr;
  void* _context = nullptr;
  bool _gles = false;
  bool _offscreen = false;
  bool _quit = false;
  int _targetFrameRate = 0;
  int _major = 0;
  int _minor = 0;
  unsigned long long _nextFrame = 0;  // performance counter ticks
  EventHandler _handler;
};

}  // namespace airlift
