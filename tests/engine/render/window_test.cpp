/*
 * Checks the window's size, context, coordinate mapping and event pump, using offscreen windows
 * for both context kinds. The last test opens its own window to exercise the offscreen option
 * without help from the environment.
 */
#include "engine/platform/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tests/support/offscreen_window.h"

namespace airlift {
namespace {

// The parameter is true for OpenGL ES and false for desktop OpenGL.
class WindowTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string error;
    _window = testing::OpenOffscreenWindow(GetParam(), &error);
    if (!_window) GTEST_SKIP() << "context not available on this machine: " << error;
  }
  std::unique_ptr<Window> _window;
};

TEST_P(WindowTest, OpensPortraitWithTheContextAskedFor) {
  EXPECT_TRUE(_window->IsOffscreen());
  EXPECT_EQ(_window->Size(), glm::ivec2(540, 960));
  EXPECT_GE(_window->DrawableSize().x, 540);
  EXPECT_EQ(_window->IsGles(), GetParam());
  EXPECT_EQ(_window->ContextDescription(), GetParam() ? "OpenGL ES 3.0" : "OpenGL 3.3 core");
}

// Window points count down from the top, screen pixels up from the bottom. At scale 1 in a 540 by
// 960 window, (100, 900) becomes (100, 60).
TEST_P(WindowTest, WindowPointsMapToBottomLeftScreenPixels) {
  const glm::vec2 pixels(_window->DrawableSize());
  const glm::vec2 scale = pixels / glm::vec2(_window->Size());
  EXPECT_EQ(_window->ToScreenPixels({0, 0}), glm::vec2(0, pixels.y));  // top-left corner
  EXPECT_EQ(_window->ToScreenPixels({100, 900}),
            glm::vec2(100 * scale.x, pixels.y - 900 * scale.y));
}

TEST_P(WindowTest, PumpHandsEveryEventToTheHandlerAndNotesQuit) {
  std::vector<Uint32> seen;
  _window->SetEventHandler([&](const SDL_Event& event) { seen.push_back(event.type); });
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_r;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  EXPECT_TRUE(_window->PumpEvents());
  // Searches the whole list, because SDL may have queued events of its own around the key press.
  EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<Uint32>(SDL_KEYDOWN)), seen.end());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  // The return value turns false on quit, but the handler must still receive the event.
  EXPECT_FALSE(_window->PumpEvents());
  EXPECT_TRUE(_window->QuitRequested());
  EXPECT_EQ(seen.back(), static_cast<Uint32>(SDL_QUIT));
}

TEST(WindowOffscreen, OptionRendersWithoutADisplayWhenTheEnvironmentSaysNothing) {
  unsetenv("SDL_VIDEODRIVER");
  WindowOptions options;
  options.offscreen = true;
  std::string error;
  const std::unique_ptr<Window> window = Window::Create(options, &error);
  // Put back before the assertion, which returns on failure and would leave later tests without
  // the variable.
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ASSERT_TRUE(window) << error;
  EXPECT_TRUE(window->IsOffscreen());
}

INSTANTIATE_TEST_SUITE_P(Contexts, WindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Es30" : "Desktop33Core";
                         });

}  // namespace
}  // namespace airlift
