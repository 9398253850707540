/*
 * Feeds hand-built SDL events to SdlInput and checks the Input state they turn into. The helpers
 * only queue an event; nothing reaches _input until Frame() polls, so events queued before one
 * Frame() share that frame. Left mouse button and first finger both drive button 0, with positions
 * in pixels from the bottom left.
 */
#include "engine/input/sdl_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace airlift {
namespace {

// An offscreen SDL window of 540x960 points; the offscreen driver has no high-DPI scaling,
// so pixels equal points and y flips about 960.
class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL picks its video driver while initialising, so the variable has to be set first; the last
    // argument replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    _window = SDL_CreateWindow("input", 0, 0, 540, 960, 0);
    ASSERT_NE(_window, nullptr) << SDL_GetError();
    _sdl = std::make_unique<SdlInput>(_window);
  }
  void TearDown() override {
    // SdlInput was built on the window, so it goes first.
    _sdl.reset();
    // googletest runs TearDown even after SetUp skipped or failed, when _window may still be null.
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    // Motion and button data are separate members of the SDL_Event union, so the type decides
    // which one to fill; button is ignored for motion.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.which = which;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
      e.button.which = which;
    }
    _sdl->Queue(e);
  }
  // x and y are fractions of the window from its top left, unlike the pixels Mouse takes.
  void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    _sdl->Queue(e);
  }
  void KeyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    _sdl->Queue(e);
  }
  void Frame() {
    // BeginFrame comes first so that last frame's edges are gone before Poll adds new ones.
    _input.BeginFrame();
    _sdl->Poll(_input);
  }

  SDL_Window* _window = nullptr;
  std::unique_ptr<SdlInput> _sdl;
  Input _input;
};

TEST_F(SdlInputTest, MouseButtonsDriveThePointerInPixelsFromTheBottomLeft) {
  Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
  Frame();
  EXPECT_TRUE(_input.GetMouseButtonDown(0));
  EXPECT_EQ(_input.MousePosition(), glm::vec2(100, 760));
  Mouse(SDL_MOUSEMOTION, 300, 900);
  Frame();
  EXPECT_TRUE(_input.GetMouseButton(0));
  EXPECT_FALSE(_input.GetMouseButtonDown(0));
  EXPECT_EQ(_input.MousePosition(), glm::vec2(300, 60));
  Mouse(SDL_MOUSEBUTTONUP, 310, 910);
  Mouse(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT);
  Frame();
  EXPECT_TRUE(_input.GetMouseButtonUp(0));
  EXPECT_TRUE(_input.GetMouseButtonDown(1));
  // Two buttons change in this frame and both edges show; the later event sets the position, with
  // y = 960 - 5 = 955.
  EXPECT_EQ(_input.MousePosition(), glm::vec2(5, 955));
}

TEST_F(SdlInputTest, TheFirstFingerIsThePrimaryPointerAndCountsOnce) {
  Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
  // SDL's mouse copy of the same touch, and a second finger: both ignored.
  Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
  Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);
  Frame();
  EXPECT_TRUE(_input.GetMouseButtonDown(0));
  // x is 0.5 * 540 = 270; y is 0.25 * 960 = 240 from the top, so 720 from the bottom.
  EXPECT_EQ(_input.MousePosition(), glm::vec2(270, 720));
  Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f);
  Finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f);
  // Finger 8 is not the primary pointer, so its lift must not release button 0.
  Finger(SDL_FINGERUP, 8, 0.1f, 0.1f);
  Frame();
  EXPECT_TRUE(_input.GetMouseButton(0));
  EXPECT_EQ(_input.MousePosition(), glm::vec2(135, 480));
  Finger(SDL_FINGERUP, 7, 0.25f, 0.5f);
  Frame();
  EXPECT_TRUE(_input.GetMouseButtonUp(0));
  // The next finger down takes over.
  Finger(SDL_FINGERDOWN, 9, 0.0f, 1.0f);
  Frame();
  EXPECT_TRUE(_input.GetMouseButtonDown(0));
  EXPECT_EQ(_input.MousePosition(), glm::vec2(0, 0));
}

TEST_F(SdlInputTest, KeysMapToTheirNamesAndRepeatsAreNotNewPresses) {
  const std::pair<SDL_Keycode, Key> table[] = {
      {SDLK_r, Key::R},         {SDLK_SPACE, Key::Space}, {SDLK_a, Key::A},        {SDLK_z, Key::Z},
      {SDLK_0, Key::Num0},      {SDLK_9, Key::Num9},      {SDLK_F12, Key::F12},    {SDLK_ESCAPE, Key::Escape},
      {SDLK_LEFT, Key::Left},   {SDLK_RCTRL, Key::RightControl}, {SDLK_CAPSLOCK, Key::Unknown},
  };
  for (const auto& [sdl, key] : table) EXPECT_EQ(SdlInput::KeyFromSdl(sdl), key) << SDL_GetKeyName(sdl);

  KeyEvent(SDL_KEYDOWN, SDLK_r);
  Frame();
  EXPECT_TRUE(_input.GetKeyDown(Key::R));
  KeyEvent(SDL_KEYDOWN, SDLK_r, 1);
  Frame();
  EXPECT_FALSE(_input.GetKeyDown(Key::R));
  EXPECT_TRUE(_input.GetKey(Key::R));
  KeyEvent(SDL_KEYUP, SDLK_r);
  Frame();
  EXPECT_TRUE(_input.GetKeyUp(Key::R));
}

TEST_F(SdlInputTest, LosingFocusReleasesWhatWasHeld) {
  Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
  KeyEvent(SDL_KEYDOWN, SDLK_SPACE);
  Frame();
  // No button-up or key-up is queued: losing focus alone has to produce the up edges.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  _sdl->Queue(focus);
  Frame();
  EXPECT_TRUE(_input.GetMouseButtonUp(0));
  EXPECT_TRUE(_input.GetKeyUp(Key::Space));
  EXPECT_FALSE(_input.GetMouseButton(0));
}

}  // namespace
}  // namespace airlift
