#pragma once

#include <array>
#include <cstdint>

#include <glm/vec2.hpp>

#include "engine/core/engine.h"

namespace airlift {

enum class Key : uint8_t {
  Unknown,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Space, Return, Escape, Backspace, Tab, Left, Right, Up, Down, LeftShift, RightShift,
  LeftControl, RightControl, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// Pointer and key state of one frame. The primary pointer is mouse button 0 or the first
// touch; positions are pixels from the bottom-left corner of the window.
class Input final : public EngineService {
 public:
  static constexpr int kButtons = 3;

  bool GetMouseButtonDown(int button) const { return Valid(button) && _buttons[button].down; }
  bool GetMouseButtonUp(int button) const { return Valid(button) && _buttons[button].up; }
  bool GetMouseButton(int button) const { return Valid(button) && _buttons[button].held; }
  glm::vec2 MousePosition() const { return _position; }

  bool GetKeyDown(Key key) const { return _keys[Index(key)].down; }
  bool GetKeyUp(Key key) const { return _keys[Index(key)].up; }
  bool GetKey(Key key) const { return _keys[Index(key)].held; }
  bool AnyKeyDown() const { return _anyKeyDown; }

  // Backends feed events in the order they happened; a press and a release within one frame
  // both show as this frame's. Odd input is ignored: a release of a button that is not held, a
  // second press of a held one, a position that is not finite.
  void BeginFrame();
  void MovePointer(glm::vec2 position);
  void PressButton(int button, glm::vec2 position);
  void ReleaseButton(int button, glm::vec2 position);
  void PressKey(Key key);
  void ReleaseKey(Key key);
  // Everything released, as when the window loses focus.
  void ReleaseAll();

 private:
  struct State {
    bool down = false;
    bool up = false;
    bool held = false;
  };
  static bool Valid(int button) { return button >= 0 && button < kButtons; }
  static size_t Index(Key key) { return static_cast<size_t>(key) < static_cast<size_t>(Key::Count) ? static_cast<size_t>(key) : 0; }

  std::array<State, kButtons> _buttons{};
  std::array<State, static_cast<size_t>(Key::Count)> _keys{};
  glm::vec2 _position{0.0f};
  bool _anyKeyDown = false;
};

// Source of input events (SDL, or a script in tests).
class InputBackend {
 public:
  virtual ~InputBackend() = default;
  virtual void Poll(Input& input) = 0;
};

// Step 1 of the frame: clears last frame's edges and lets the backend feed this frame's events.
// Installs the engine's Input service.
class InputPoller final : public EngineSystem {
 public:
  InputPoller(Engine& engine, InputBackend& backend);
  void PollInput(Engine& engine) override;

 private:
  InputBackend& _backend;
};

}  // namespace airlift
