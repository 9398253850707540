#include "engine/platform/window.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace airlift {

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
  auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
    if (error) *error = what + ": " + SDL_GetError();
    return nullptr;
  };
  if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("SDL video init failed");
  // From here the subsystem reference is the window's; the destructor releases it.
  std::unique_ptr<Window> window(new Window());
#ifdef __EMSCRIPTEN__
  const bool gles = true;  // the browser's WebGL 2 is OpenGL ES 3.0; there is nothing else
#else
  const bool gles = options.gles;
#endif
  window->_gles = gles;
  const char* driver = SDL_GetCurrentVideoDriver();
  window->_offscreen = driver && std::strcmp(driver, "offscreen") == 0;

  SDL_GL_ResetAttributes();
  if (gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  } else {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own targets
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  window->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                     SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!window->_window) return fail("cannot create the window");
  window->_context = SDL_GL_CreateContext(window->_window);
  if (!window->_context) {
    return fail(gles ? "cannot create an OpenGL ES 3.0 context"
                             : "cannot create an OpenGL 3.3 core context");
  }
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &window->_major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &window->_minor);
  window->SetVsync(options.vsync);
  return window;
}

Window::~Window() {
  if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
  if (_window) SDL_DestroyWindow(_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::Size() const {
  glm::ivec2 size(0);
  SDL_GetWindowSize(_window, &size.x, &size.y);
  return size;
}

glm::ivec2 Window::DrawableSize() const {
  glm::ivec2 size(0);
  SDL_GL_GetDrawableSize(_window, &size.x, &size.y);
  return size;
}

void Window::SetSize(glm::ivec2 points) { SDL_SetWindowSize(_window, points.x, points.y); }

glm::vec2 Window::ToScreenPixels(glm::vec2 windowPoint) const {
  const glm::vec2 points(Size());
  const glm::vec2 pixels(DrawableSize());
  if (points.x <= 0.0f || points.y <= 0.0f) return glm::vec2(0.0f);
  const glm::vec2 scale = pixels / points;
  return glm::vec2(windowPoint.x * scale.x, pixels.y - windowPoint.y * scale.y);
}

std::string Window::ContextDescription() const {
  return std::string(_gles ? "OpenGL ES " : "OpenGL ") + std::to_string(_major) + "." +
         std::to_string(_minor) + (_gles ? "" : " core");
}

bool Window::PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_QUIT) _quit = true;
    if (_handler) _handler(event);
  }
  return !_quit;
}

bool Window::SetVsync(bool on) { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

void Window::Present() {
  SDL_GL_SwapWindow(_window);
#ifdef __EMSCRIPTEN__
  return;  // the browser calls each frame when it is time to draw one
#endif
  // Nobody watches an offscreen window: its frames advance a fixed step and run at once.
  if (_targetFrameRate <= 0 || IsOffscreen()) return;
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  const Uint64 period = frequency / static_cast<Uint64>(_targetFrameRate);
  Uint64 now = SDL_GetPerformanceCounter();
  // The first frame, or behind by more than a frame (a hitch, a breakpoint): this frame
  // is on time and pacing starts afresh from it, rather than rushing frames to catch up
  // or holding the first frame back by a whole period.
  if (_nextFrame == 0 || now > _nextFrame + period) {
    _nextFrame = now + period;
    return;
  }
  while (now < _nextFrame) {
    const Uint64 remainingMs = (_nextFrame - now) * 1000 / frequency;
    // Sleep for the bulk; the last millisecond is spent polling the clock, as sleeps
    // overshoot by about that much.
    if (remainingMs > 1) SDL_Delay(static_cast<Uint32>(remainingMs - 1));
    now = SDL_GetPerformanceCounter();
  }
  _nextFrame += period;
}

}  // namespace airlift
